// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real windows with a long seeded random sequence of user events and checks that the
// collection ends up exactly as the successful adds say. VANTOREL_SOAK_SEED and
// VANTOREL_SOAK_EVENTS choose the sequence; a failure prints the seed to run it again.
#include "cheat_export.h"
#include "cheat_file.h"
#include "collection_paths.h"
#include "collection_store.h"
#include "cp1252.h"
#include "display_text.h"
#include "game_list.h"
#include "line_text.h"
#include "program.h"
#include "temp_collection.h"
#include "text_area.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace vantorel {
namespace {

using test_support::Find;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// An unset or empty variable gives the fallback. Text that is no unsigned number gives 0, because
// toUInt reports failure that way, so a mistyped seed runs as seed 0.
unsigned EnvNumber(const char* name, unsigned fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : value.toUInt();
}

// Plays one seeded user against the real windows while keeping a model of what the disk should
// hold. Each Step picks an event, the windows handle it, and Answer closes the message and file
// dialogs that come up meanwhile. Successful adds update the model, which CheckCollection compares
// with the files at the end.
class Soak {
public:
    // The collection must already be in place, since the starting lists are read here through
    // relative paths before the windows exist.
    Soak(unsigned seed, const std::string& export_folder) : random_(seed), export_folder_(export_folder) {
        for (const TMachineType type : kMachineTypes) {
            lists_[type] = ReadFile(std::string(NamesOf(type).main_list));
        }
        // Installed before the program is built, so a dialog raised during construction is
        // answered too.
        dialogs::SetDefaultAnswer([this](QDialog& dialog) { Answer(dialog); });
        program_ = std::make_unique<Program>();
        program_->Form1.show();
    }
    // The handler captures this object, so it is removed before the members it uses are destroyed.
    ~Soak() { dialogs::ClearAnswers(); }

    // One draw from 0 to 99 chooses the event by cumulative bounds: 40 to 54, for example, means
    // keys, a 15% share. Boxes are gathered afresh for each event and judged once it is over.
    void Step(int event) {
        error_boxes_.clear();
        const int kind = Pick(100);
        if (kind < 15) {
            SwitchType();
        } else if (kind < 40) {
            ChooseByMouse();
        } else if (kind < 55) {
            ChooseByKeys();
        } else if (kind < 68) {
            EditMemo();
        } else if (kind < 85) {
            AddCheats();
        } else if (kind < 93) {
            Export();
        } else if (kind < 96) {
            ShowAbout();
        } else {
            PrintWithoutAPrinter();
        }
        // A box passes if AddOnce registered its text during this event or if it is a failure that
        // may come at any time. "Cannot create file" is not among the latter, so only an add that
        // predicted it can excuse it.
        for (const QString& text : error_boxes_) {
            ASSERT_TRUE(expected_boxes_.contains(text) || IsKnownFailure(text))
                << "event " << event << ": unexpected error box \"" << text.toStdString() << "\"";
        }
        expected_boxes_.clear();
    }

    // Every list file is its starting bytes plus exactly the successful adds' names, and every
    // cheat file written holds the last text composed for it.
    void CheckCollection() {
        for (const TMachineType type : kMachineTypes) {
            const CollectionStore store;
            EXPECT_EQ(ReadListFile(store, type, NamesOf(type).main_list).bytes, lists_[type])
                << Caption(type);
        }
        for (const auto& [path, text] : cheats_) {
            EXPECT_EQ(ReadFile(path), text) << path;
        }
        // A run that never reached one of these outcomes proves little, so it fails. A very small
        // VANTOREL_SOAK_EVENTS can fail here for that reason alone.
        EXPECT_GT(successful_adds_, 0);
        EXPECT_GT(refused_adds_, 0);
        EXPECT_GT(exports_, 0);
        std::printf("soak: %d adds written, %d refused, %d exports written, %zu cheat files checked\n",
                    successful_adds_, refused_adds_, exports_, cheats_.size());
    }

private:
    // Uniform over 0 to n - 1; n must be at least 1, or the distribution's range is invalid.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Failures that random input brings about by itself. The starting PC list, for instance, names
    // Zephyr Rally although no cheat file is written for it.
    static bool IsKnownFailure(const QString& text) {
        return text.startsWith("Cannot open file Cheats\\") || text.startsWith("Character \"") ||
               text == "There is no default printer currently selected.";
    }

    // Runs while the event's own call is still waiting on the dialog. Message boxes are recorded
    // and confirmed, a save dialog gets save_answer_, and everything else is rejected. An empty
    // save_answer_ therefore means the user cancels.
    void Answer(QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            error_boxes_ << box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (auto* save = qobject_cast<QFileDialog*>(&dialog); save && !save_answer_.isEmpty()) {
            save->selectFile(save_answer_);
            // Called through QDialog because accept is protected in QFileDialog.
            dialog.accept();
        } else {
            dialog.reject();
        }
    }

    QString RandomText(int max_length) {
        static const QString pieces[] = {
            "a",      "Z",      "7",  " ",  "\u00e9", "\u00c9", "\u00df",
            "\u20ac", "\u00a0", "\t", "\n", "-",      "\u03a9" /* no cheat file can hold it */};
        QString text;
        // The length counts pieces and includes both ends: 12 gives 0 to 12 of them.
        const int length = Pick(max_length + 1);
        for (int i = 0; i < length; ++i) {
            text += pieces[Pick(std::size(pieces))];
        }
        return text;
    }

    QString RandomName() {
        // Names differing only in case, with path separators, climbing out of the folder, reserved
        // or empty, beside ordinary ones. One in three gets a digit from 0 to 4, which can change
        // its nature: "trailing." becomes "trailing.4", and the empty name becomes "4".
        static const QString names[] = {
            "Ashen",    "ashen",      "\u00c9t\u00e9", "Zephyr Rally", "Sub\\Part",
            "Sub/Part", "..\\escape", "what?",         "con",          "trailing.",
            "",         "Moss Kart",  "Tab\tName",     "\u03a9mega",   "Caf\u00e9 Racer"};
        return names[Pick(std::size(names))] + (Pick(3) == 0 ? QString::number(Pick(5)) : QString());
    }

    QListView* List() { return Find<QListView>(&program_->Form1, "ListBox1"); }

    void SwitchType() {
        Find<QRadioButton>(&program_->Form1, ("RadioButton" + std::to_string(1 + Pick(6))).c_str())->click();
    }

    void ChooseByMouse() {
        const int rows = List()->model()->rowCount();
        // An empty list has no row to pick.
        if (rows > 0) {
            const QModelIndex index = List()->model()->index(Pick(rows), 0);
            // The click needs a point inside the viewport, so the row is scrolled into view before
            // its rectangle is taken.
            List()->scrollTo(index);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(index).center());
        }
    }

    void ChooseByKeys() {
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home,
                                       Qt::Key_End,  Qt::Key_S,  Qt::Key_A};
        List()->setFocus();
        QTest::keyClick(List(), keys[Pick(std::size(keys))]);
    }

    void EditMemo() {
        auto* memo = Find<TextArea>(&program_->Form1, "Memo1");
        memo->SendScintilla(Pick(2) ? TextArea::SCI_DOCUMENTEND : TextArea::SCI_DOCUMENTSTART);
        memo->insert(RandomText(12));
    }

    void AddCheats() {
        auto& dialog = program_->Form3;
        // Queued before the trigger below, which blocks while the dialog is open; the dialog's own
        // event loop then runs this. Button2 is pressed even after a failed assertion in AddOnce,
        // which leaves only that function, so the trigger can return.
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            const int adds = 1 + Pick(3);
            for (int i = 0; i < adds; ++i) {
                Find<QRadioButton>(&dialog, ("RadioButton" + std::to_string(1 + Pick(6))).c_str())->click();
                Find<QLineEdit>(&dialog, "Edit1")->setText(RandomName());
                Find<TextArea>(&dialog, "memo1")->setText(RandomText(30));
                AddOnce(dialog);
            }
            Find<QPushButton>(&dialog, "Button2")->click();
        });
        Find<QAction>(&program_->Form1, "AddCheat1")->trigger();
    }

    // Presses "Add Cheat" and works out, independently of the windows, what it must have done.
    void AddOnce(TForm3& dialog) {
        TMachineType type = TMachineType::PC;
        for (std::size_t i = 0; i < 6; ++i) {
            if (Find<QRadioButton>(&dialog, ("RadioButton" + std::to_string(i + 1)).c_str())->isChecked()) {
                type = MachineTypeAt(i);
            }
        }
        // Read before the click, because a successful add empties Edit1.
        const QString typed_name = Find<QLineEdit>(&dialog, "Edit1")->text();
        const QString typed_body = Find<TextArea>(&dialog, "memo1")->text();
        const auto name = TryUtf8ToCp1252(typed_name.toStdString());
        std::optional<std::string> body;
        try {
            body = NormalizeLineBreaks(Utf8ToCp1252(typed_body.toStdString()));
        } catch (const std::exception&) {
        }
        // error_boxes_ spans the whole event, which may hold three adds, so only growth during
        // this click shows that this add failed.
        const int boxes_before = int(error_boxes_.size());
        Find<QPushButton>(&dialog, "Button1")->click();
        const bool failed = error_boxes_.size() > boxes_before;

        if (!name || !body) {
            ASSERT_TRUE(failed) << "an add with a character no cheat file holds succeeded";
            ASSERT_EQ(Find<QLineEdit>(&dialog, "Edit1")->text(), typed_name); // the typed text stays
            expected_boxes_ << error_boxes_.back();
            ++refused_adds_;
            return;
        }
        const std::string path = CheatFileName(type, *name);
        const CollectionStore store;
        // Looked up after the click: whether the file can now be found decides which outcome the
        // windows should have reported.
        const std::optional<StoreEntry> cheat =
            IsSafeCollectionPath(path) ? store.Find(path, MatchRule::ExactFirst, true) : std::nullopt;
        if (!cheat) {
            ASSERT_TRUE(failed) << "a refused name was added: " << path;
            ASSERT_EQ(error_boxes_.back().toStdString(), "Cannot create file " + Cp1252ToUtf8(path) + ".");
            expected_boxes_ << error_boxes_.back();
            ++refused_adds_;
            return;
        }
        ASSERT_FALSE(failed) << "an add failed: " << error_boxes_.back().toStdString();
        ASSERT_TRUE(Find<QLineEdit>(&dialog, "Edit1")->text().isEmpty());
        // An add also normalizes the breaks already in the list, so the expected bytes change
        // there too. A list that gets no add must keep its original breaks.
        lists_[type] = AppendLine(NormalizeLineBreaks(lists_[type]), *name);
        // Keyed by the path of the entry found, not the one composed from the name, so spellings
        // that resolve to one file share a key and the last text wins.
        cheats_[cheat->path()] = ComposeCheatText(*name, *body);
        ++successful_adds_;
    }

    void Export() {
        const bool cancel = Pick(4) == 0;
        // Only three names are used, so later exports overwrite earlier ones. They carry no
        // extension, while the check below reads the file with ".cht" added.
        save_answer_ =
            cancel ? QString() : QString::fromStdString(export_folder_ + "/export" + std::to_string(Pick(3)));
        // Taken before the export runs. Text that cannot be converted leaves no expectation, and
        // Step still judges any box that results.
        std::optional<std::string> expected;
        try {
            expected = AppendSourceFooter(program_->Form1.MemoText());
        } catch (const std::exception&) {
        }
        Find<QAction>(&program_->Form1, "PrinttoFile1")->trigger();
        if (!cancel && expected) {
            ASSERT_EQ(ReadFile(save_answer_.toStdString() + ".cht"), *expected);
            ++exports_;
        }
    }

    void ShowAbout() {
        QTimer::singleShot(0, &program_->Form2, [this] { program_->Form2.close(); });
        Find<QAction>(&program_->Form1, "About1")->trigger();
    }

    void PrintWithoutAPrinter() { Find<QAction>(&program_->Form1, "PrintCheat1")->trigger(); }

    std::mt19937 random_;
    std::string export_folder_;
    std::unique_ptr<Program> program_;
    std::map<TMachineType, std::string> lists_;
    std::map<std::string, std::string> cheats_;
    QStringList error_boxes_;
    QStringList expected_boxes_;
    QString save_answer_;
    int successful_adds_ = 0;
    int refused_adds_ = 0;
    int exports_ = 0;
};

TEST(GuiSoak, RandomUserEventsNeverLoseOrCorruptABit) {
    const unsigned seed = EnvNumber("VANTOREL_SOAK_SEED", 20261220);
    const int events = int(EnvNumber("VANTOREL_SOAK_EVENTS", 10000));
    SCOPED_TRACE("VANTOREL_SOAK_SEED=" + std::to_string(seed));
    // No printer service: "Print Cheat" must fail cleanly every time.
    qputenv("CUPS_SERVER", "/nonexistent/vantorel-soak.sock");

    // Declared before the Soak so that it outlives the windows working in it.
    TempCollection collection;
    ::mkdir("Cheats/PC/Sub", 0755);
    // The starting lists have awkward endings: this one lacks a final break, and the psx one uses
    // bare line feeds.
    WriteFile("pclist.txt", "Ashen\r\nZephyr Rally");
    WriteFile("Cheats/PC/Ashen.vrl", "Ashen\r\n\r\n\r\n\r\n\r\nold\r\n");
    WriteFile("psxlist.txt", "Lone\nBreaks\n");
    const std::string exports = collection.root() + "/exports";
    ::mkdir(exports.c_str(), 0755);

    Soak soak(seed, exports);
    for (int event = 0; event < events; ++event) {
        soak.Step(event);
        // ASSERT macros leave only the function they stand in, so the loop has to stop itself;
        // later events would run against a model that no longer matches.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    soak.CheckCollection();
}

} // namespace
} // namespace vantorel
