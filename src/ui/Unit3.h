// SPDX-License-Identifier: GPL-3.0-or-later
// Unit3: the Add Cheats dialog, Form3 — a game name, a machine type and the cheat body.
#pragma once

#include "machine_type.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantorel {

class TextArea;

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr, const std::optional<QFont>& window_font = std::nullopt);

    // Handlers, one per event. The radio buttons' clicks have no effect of their own.
    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TextArea* memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    std::array<QRadioButton*, 6> radio_buttons_{};
    QPointer<QWidget> focus_when_closed_;
};

} // namespace vantorel
