// SPDX-License-Identifier: GPL-3.0-or-later
// The windows driven by keys and the mouse as a Windows user drives them.
#include "program.h"
#include "temp_collection.h"
#include "ui_test_support.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using test_support::ErrorBoxes;
using test_support::Find;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// AltGr+Q on a German layout as some systems send it: Ctrl and Alt held, "@" as its text.
void AltGrQ(QWidget* control) {
    // keyClick would take the text from the key itself, so the event is sent with its text spelled
    // out: the control sees key Q, both modifiers and "@" at once.
    QTest::sendKeyEvent(QTest::Click, control, Qt::Key_Q, QStringLiteral("@"),
                        Qt::ControlModifier | Qt::AltModifier);
}

// The constructor only lays out files and Start opens the program, so a test can still replace a
// list in between, as the tooltip test does with pclist.txt.
class UserInputTest : public ::testing::Test {
protected:
    UserInputTest() {
        // The blank third line is an entry with an empty name. The list shows its entries sorted,
        // so the rows the tests use are 0 for the empty name, 1 Ashen, 2 Beta and 3 zephyr. The
        // empty name gets no cheat file, so selecting it brings up an error box.
        WriteFile("pclist.txt", "zephyr\r\nAshen\r\n\r\nBeta\r\n");
        WriteFile("N64list.txt", "Moss\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", "Ashen\r\n\r\nInfinite lives\r\n");
        WriteFile("Cheats/PC/Beta.vrl", "Beta\r\n");
        WriteFile("Cheats/PC/zephyr.vrl", "zephyr\r\n");
    }

    // Kept out of the constructor also because a fatal ASSERT returns from its function, which
    // GoogleTest does not allow in a constructor.
    void Start() {
        program = std::make_unique<Program>();
        program->Form1.show();
        program->Form1.activateWindow();
        // Keyboard focus exists only in an active window. Without this wait the focusWidget()
        // checks could run too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Form1));
    }

    QListView* List() { return Find<QListView>(&program->Form1, "ListBox1"); }
    QLineEdit* Edit() { return Find<QLineEdit>(&program->Form1, "Edit1"); }
    QModelIndexList Selected() { return List()->selectionModel()->selectedIndexes(); }
    // As a user reaches the list: Tab from the name box past the selected machine type.
    void TabIntoTheList() {
        Edit()->setFocus();
        QTest::keyClick(Edit(), Qt::Key_Tab);
        // Sent to whatever holds the focus after the first Tab, which is the checked radio button,
        // not to a control picked by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), List());
    }

    // Members are destroyed in reverse order, so the program goes first, while the box recorder
    // and the collection still exist.
    TempCollection collection;
    ErrorBoxes boxes;
    std::unique_ptr<Program> program;
};

TEST_F(UserInputTest, TheFirstKeyInAListWithNoSelectionSelectsAnEnd) {
    Start();
    TabIntoTheList();
    QTest::keyClick(List(), Qt::Key_Down);
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_EQ(Selected().front().row(), 0); // the empty name, first in the list
    // The whole list is compared, so this also proves that one key press opened the file just
    // once. The path ends in "\.vrl" because the chosen name is empty.
    EXPECT_EQ(boxes.Texts(), QStringList{"Cannot open file Cheats\\PC\\.vrl."});
    QTest::keyClick(List(), Qt::Key_Down); // from then on one step at a time
    EXPECT_EQ(Edit()->text(), "Ashen");
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n");

    // Each key is the first one pressed in a fresh list: Up, Home and Page Up land on row 0, the
    // empty name, and End on the last row, zephyr.
    const std::pair<Qt::Key, const char*> cases[] = {
        {Qt::Key_Up, ""}, {Qt::Key_Home, ""}, {Qt::Key_PageUp, ""}, {Qt::Key_End, "zephyr"}};
    for (const auto& [key, name] : cases) {
        // Clicking a radio button that is already checked changes nothing, so every pass goes to
        // the other type and back to have the list filled anew.
        Find<QRadioButton>(&program->Form1, "RadioButton2")->click(); // a new list selects nothing
        Find<QRadioButton>(&program->Form1, "RadioButton1")->click();
        ASSERT_TRUE(Selected().isEmpty());
        TabIntoTheList();
        QTest::keyClick(List(), key);
        ASSERT_EQ(Selected().size(), 1) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(Selected().front().data().toString(), name) << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(UserInputTest, AClickBelowTheEntriesChangesNothing) {
    Start();
    List()->setCurrentIndex(List()->model()->index(1, 0)); // Ashen
    // Row 3, zephyr, is the last entry, so 40 pixels under its bottom edge there is no entry. The
    // assertion after it makes sure that the point is still inside the viewport, where the clicks
    // are meant to land.
    const int below = List()->visualRect(List()->model()->index(3, 0)).bottom() + 40;
    ASSERT_LT(below, List()->viewport()->height());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(20, below));
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(20, below));
    ASSERT_EQ(Selected().size(), 1);
    EXPECT_EQ(Selected().front().row(), 1);
    EXPECT_EQ(Edit()->text(), "Ashen");
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n");
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualRect(List()->model()->index(2, 0)).center());
    EXPECT_EQ(Edit()->text(), "Beta"); // a click on an entry still chooses it
}

TEST_F(UserInputTest, ANameCutShortShowsWholeAsItsTooltip) {
    // Sorted, the rows are Ashen 0, Europe 1 and USA 2. The two long names are alike up to the
    // bracket, so only the whole text tells them apart.
    const QString first = QStringLiteral("Moor Wake - Rowan Squadron (Europe) (En,Fr,De)");
    const QString second = QStringLiteral("Moor Wake - Rowan Squadron (USA) (Rev 1)");
    WriteFile("pclist.txt", (first + "\r\n" + second + "\r\nAshen\r\n").toStdString());
    Start();
    const auto hover = [this](int row) {
        const QPoint at = List()->visualRect(List()->model()->index(row, 0)).center();
        // The event that Qt sends after the mouse has rested is sent directly, which spares the
        // test the delay. It goes to the viewport, where an item view receives its tooltip events,
        // with the position in both viewport and screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, List()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(List()->viewport(), &help);
    };
    // This has to come first: once a long name has shown its tip, the check that none is visible
    // would mean nothing.
    hover(0); // Ashen fits
    EXPECT_FALSE(QToolTip::isVisible());
    hover(1);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), first);
    hover(2);
    EXPECT_EQ(QToolTip::text(), second);
    // The tooltip belongs to the whole application, so one left open could show up in a later
    // test.
    QToolTip::hideText();
}

TEST_F(UserInputTest, AltWithALetterTypesNothingButAltGrStillTypes) {
    Start();
    List()->setCurrentIndex(List()->model()->index(1, 0)); // Ashen, so Memo1 shows
    auto* memo = Find<QWidget>(&program->Form1, "Memo1");
    for (QWidget* control : {static_cast<QWidget*>(Edit()), memo}) {
        control->setFocus();
        // To the end of the name (its caret starts at its start) and of the cheat.
        QTest::keyClick(control, Qt::Key_End, control == memo ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClick(control, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(control, Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
        AltGrQ(control);
    }
    // Had Alt+X or Alt+Shift+F typed its letter, it would stand between "Ashen" and "@". In the
    // memo the text ends with a line break, so "@" lands on a line of its own.
    EXPECT_EQ(Edit()->text(), "Ashen@");
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n@");

    // The same in Add Cheats, read back from the file its Add Cheat writes.
    program->Form3.show();
    auto* name = Find<QWidget>(&program->Form3, "Edit1");
    auto* body = Find<QWidget>(&program->Form3, "memo1");
    QTest::keyClicks(name, "Kart");
    AltGrQ(name);
    QTest::keyClicks(body, "in");
    // Pressed in the middle of the word, so a letter that got through would split "into" in the
    // file.
    QTest::keyClick(body, Qt::Key_F, Qt::AltModifier);
    QTest::keyClicks(body, "to");
    Find<QPushButton>(&program->Form3, "Button1")->click();
    // The typed "@" goes into the file name as well as the first line. Four empty lines separate
    // the name from the cheat text.
    EXPECT_EQ(ReadFile("Cheats/PC/Kart@.vrl"), "Kart@\r\n\r\n\r\n\r\n\r\ninto\r\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UserInputTest, EnterOnAFocusedPushButtonPressesIt) {
    Start();
    program->Form3.show();
    auto* name = Find<QLineEdit>(&program->Form3, "Edit1");
    auto* add = Find<QPushButton>(&program->Form3, "Button1");
    auto* close = Find<QPushButton>(&program->Form3, "Button2");
    name->setText("Entered");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    // The name, four empty lines and then the empty cheat text with its own line break: six line
    // breaks in all.
    EXPECT_EQ(ReadFile("Cheats/PC/Entered.vrl"), "Entered\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(name->text().isEmpty());
    name->setText("Keypad");
    // Qt reports the keypad's Enter as a key of its own, Key_Enter, apart from Key_Return, so both
    // are tried.
    QTest::keyClick(add, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(test_support::Exists("Cheats/PC/Keypad.vrl"));
    // New names go to the end in the order they were added, and the blank line stays. Each appears
    // once, so one key press adds one entry.
    EXPECT_EQ(ReadFile("pclist.txt"), "zephyr\r\nAshen\r\n\r\nBeta\r\nEntered\r\nKeypad\r\n");

    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_FALSE(program->Form3.isVisible());
}

// The focus frame of a radio caption, which stands on the main window's black, is drawn in the
// caption's own yellow.
TEST_F(UserInputTest, TheFocusFrameShowsOnTheBlackWindow) {
    Start();
    auto* radio = Find<QRadioButton>(&program->Form1, "RadioButton1");
    Edit()->setFocus();
    QTest::keyClick(Edit(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), radio);
    // The same button is grabbed with and without the focus, so the pixels that differ are those
    // the focus draws.
    const QImage focused = radio->grab().toImage();
    QTest::keyClick(radio, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), radio);
    const QImage unfocused = radio->grab().toImage();
    ASSERT_EQ(focused.size(), unfocused.size());

    int frame = 0;
    const QColor yellow = radio->palette().color(QPalette::WindowText);
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 13; x < focused.width(); ++x) { // right of the circle
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) {
                EXPECT_EQ(focused.pixelColor(x, y), yellow) << x << "," << y;
                ++frame;
            }
        }
    }
    // Without this count the test would pass when no frame is drawn at all, since the loop would
    // then find no pixel to check.
    EXPECT_GE(frame, 20); // a frame around the caption, not a stray pixel
}

// A screen reader tells the controls apart by the names the accessibility interface gives.
TEST_F(UserInputTest, EveryControlHasAnAccessibleNameThatSaysWhatItIs) {
    Start();
    const auto name = [](QObject* window, const char* control) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(Find<QWidget>(window, control));
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    // In the order of the radio buttons' numbers: i = 2 gives RadioButton3, which must be called
    // "Machine type PSX2".
    const QStringList types = {"PC", "N64", "PSX2", "PSX", "DC", "GB"};
    for (QWidget* window : {static_cast<QWidget*>(&program->Form1), static_cast<QWidget*>(&program->Form3)}) {
        const std::string which = window->objectName().toStdString();
        EXPECT_EQ(name(window, "Edit1"), "Game name") << which;
        // Object names are case-sensitive, and the two windows spell this one differently.
        EXPECT_EQ(name(window, window == &program->Form1 ? "Memo1" : "memo1"), "Cheat text") << which;
        for (int i = 0; i < 6; ++i) {
            const std::string radio = "RadioButton" + std::to_string(i + 1);
            EXPECT_EQ(name(window, radio.c_str()), "Machine type " + types[i]) << which;
        }
    }
    EXPECT_EQ(name(&program->Form1, "ListBox1"), "Games");
    EXPECT_EQ(name(&program->Form1, "Image1"), "Vantorel logo");
    EXPECT_EQ(name(&program->Form2, "Image1"), "Vantorel logo");
    EXPECT_EQ(name(&program->Form3, "Button1"), "Add Cheat");
    EXPECT_EQ(name(&program->Form3, "Button2"), "Close");
}

} // namespace
} // namespace vantorel
