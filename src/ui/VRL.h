// SPDX-License-Identifier: GPL-3.0-or-later
// VRL: the main window, Form1 — machine types, the sorted game list and the shown cheat.
#pragma once

#include "machine_type.h"

#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>

class QAbstractFileIconProvider;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QRadioButton;

namespace vantorel {

class GameListModel;
class GameListView;
class TextArea;
class TForm2;
class TForm3;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Memo1 holds up to this many bytes of text.
    static constexpr std::size_t kDefaultMemoCapacity = std::size_t{64} << 20;
    // ListBox1 shows up to this many entries of a list file.
    static constexpr std::size_t kDefaultListCapacity = 16'000'000;

    struct Options {
        std::optional<QFont> window_font; // the window font; tests use another size
        std::size_t memo_capacity = kDefaultMemoCapacity;
        std::size_t list_capacity = kDefaultListCapacity;
    };

    TForm1(const QImage& logo, const Options& options);
    explicit TForm1(const QImage& logo) : TForm1(logo, Options{}) {}
    ~TForm1() override;

    // The dialogs the menu opens; they are created after this window.
    void SetDialogs(TForm3* add_cheats, TForm2* about);

    // Memo1's text as a cheat text: CR LF breaks, Windows-1252.
    std::string MemoText() const;
    // Replaces Memo1's text, unless it already holds exactly this text.
    void SetMemoText(const std::string& text);

    // Handlers, one per event.
    void FormCreate();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void ListBox1Click();
    void AddCheat1Click();
    void PrinttoFile1Click();
    void PrintCheat1Click();
    void Exit1Click();
    void About1Click();

private:
    void BuildControls(const QImage& logo);
    void BuildMenu();
    void ShowList(TMachineType type);
    void AppendSourceLine();

    Options options_;
    TForm3* add_cheats_ = nullptr;
    TForm2* about_ = nullptr;

    QMenuBar* MainMenu = nullptr;
    QMenu* File1 = nullptr;
    QAction* AddCheat1 = nullptr;
    QAction* PrinttoFile1 = nullptr;
    QAction* PrintCheat1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    TextArea* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    GameListView* ListBox1 = nullptr;
    std::array<QRadioButton*, 6> radio_buttons_{};
    GameListModel* list_model_ = nullptr;

    // What the save and print dialogs keep from one showing to the next: the file last chosen
    // and the printer with the settings chosen for it.
    QString SaveDialog1_last_path_;
    std::unique_ptr<QAbstractFileIconProvider> SaveDialog1_icons_;
    std::unique_ptr<QPrinter> PrintDialog1_printer_;
};

} // namespace vantorel
