// SPDX-License-Identifier: GPL-3.0-or-later
// The text area both windows use: its bytes, its keys, its mouse and its look.
#include "application.h"
#include "errors.h"
#include "text_area.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using S = QsciScintillaBase;

// A text area between two edit boxes in a shown window, with the focus in the area.
class TextAreaTest : public ::testing::Test {
protected:
    TextAreaTest() {
        window.setFont(WindowFont());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(area);
        layout->addWidget(after);
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        area->setFocus();
    }

    long Send(unsigned int message, unsigned long w = 0, long l = 0) {
        return area->SendScintilla(message, w, l);
    }

    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    TextArea* area = new TextArea(&window);
    QLineEdit* after = new QLineEdit(&window);
};

TEST_F(TextAreaTest, EveryByteButNulRoundTripsAndIsHeldAsUtf8) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes.push_back(static_cast<char>(b));
        }
    }
    const std::string text = "A\r\n" + bytes + "\r\n\r\n";
    EXPECT_TRUE(area->SetBytes(text + std::string("\0after", 6)));
    EXPECT_EQ(area->Bytes(), text); // the NUL and what follows are not shown
    const QString held = area->text();
    EXPECT_TRUE(held.contains(QChar(0x81)) && held.contains(QChar(0x9D))); // undefined bytes: C1 controls
    EXPECT_TRUE(held.contains(QChar(0xA0)));
    EXPECT_TRUE(held.contains(QChar(0x20AC))); // 0x80

    EXPECT_EQ(area->LineBytes(0), "A");
    EXPECT_EQ(area->LineBytes(1), bytes);
    EXPECT_EQ(area->LineBytes(Send(S::SCI_GETLINECOUNT) - 1), "");
    EXPECT_EQ(area->LineBytes(Send(S::SCI_GETLINECOUNT)), std::nullopt);
    EXPECT_EQ(Send(S::SCI_GETDOCUMENTOPTIONS), long{S::SC_DOCUMENTOPTION_STYLES_NONE});
}

TEST_F(TextAreaTest, AnEqualTextIsNotSetAgainAndAppendingKeepsTheCaret) {
    area->SetBytes("one\r\ntwo");
    area->setSelection(1, 1, 1, 2);
    EXPECT_FALSE(area->SetBytes("one\r\ntwo"));
    EXPECT_TRUE(area->hasSelectedText());
    EXPECT_EQ(area->selectedText(), "w");

    area->AppendBytes("\r\n\xA9 end\r\n");
    EXPECT_EQ(area->Bytes(), "one\r\ntwo\r\n\xA9 end\r\n");
    EXPECT_EQ(area->selectedText(), "w");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier); // the append is one step to undo
    EXPECT_EQ(area->Bytes(), "one\r\ntwo");
}

TEST_F(TextAreaTest, TypedTextNoCheatFileCanHoldFailsWithItsCharacter) {
    area->setText(QString::fromUtf8("ok \u03a9 \u2192"));
    try {
        area->Bytes();
        ADD_FAILURE() << "an omega was encoded";
    } catch (const UnencodableCharacter& e) {
        EXPECT_STREQ(e.what(), "Character \"\u03a9\" cannot be stored in a cheat file");
    }
    EXPECT_THROW(area->LineBytes(0), UnencodableCharacter);
}

TEST_F(TextAreaTest, EnterAndShiftEnterStartALineAndTabMovesTheFocus) {
    QTest::keyClicks(area, "ab");
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "c");
    QTest::keyClick(area, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(area->Bytes(), "ab\r\nc\r\n\r\n");

    QTest::keyClick(area, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(area->Bytes(), "ab\r\nc\r\n\r\n"); // no tab was typed
}

TEST_F(TextAreaTest, EditingAndClipboardKeysWorkAndCodeEditorKeysDoNothing) {
    area->SetBytes("alpha beta\r\ngamma");
    Send(S::SCI_GOTOPOS, 0);
    QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(area->Bytes(), "alpha beta\r\ngammaalpha beta");
    QTest::keyClick(area, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(area->Bytes(), "alpha beta\r\ngammaalpha ");
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(area->Bytes(), "alpha beta\r\ngammaalpha ");
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(area->Bytes(), "beta\r\ngammaalpha ");
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(area->selectedText(), "beta\r\ngammaalpha ");
    Send(S::SCI_GOTOPOS, 2);

    // Scintilla's own map would cut, duplicate, swap, change case, zoom or select rectangles.
    const std::string text = area->Bytes();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_L, Qt::ControlModifier},     {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_D, Qt::ControlModifier},     {Qt::Key_T, Qt::ControlModifier},
        {Qt::Key_U, Qt::ControlModifier},     {Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Plus, Qt::ControlModifier},  {Qt::Key_Minus, Qt::ControlModifier},
        {Qt::Key_Slash, Qt::ControlModifier}, {Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::ControlModifier},   {Qt::Key_Insert, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_BracketLeft, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(area, key, modifiers);
        EXPECT_EQ(area->Bytes(), text) << QKeySequence(int(modifiers) | key).toString().toStdString();
        EXPECT_EQ(Send(S::SCI_GETZOOM), 0);
        EXPECT_EQ(Send(S::SCI_SELECTIONISRECTANGLE), 0);
    }
    QTest::keyClicks(area, "x"); // still in overtype-free insert mode
    EXPECT_EQ(area->Bytes(), "bexta\r\ngammaalpha ");
}

TEST_F(TextAreaTest, PastedLoneBreaksBecomeCrLf) {
    QApplication::clipboard()->setText(QStringLiteral("a\nb\rc\r\nd"));
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(area->text(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(area->Bytes(), "a\r\nb\r\nc\r\nd");
}

TEST_F(TextAreaTest, CtrlWheelScrollsInsteadOfZoomingAndAltDragSelectsPlainly) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    area->SetBytes(text);
    const QPoint middle = area->viewport()->rect().center();
    QWheelEvent wheel(middle, area->viewport()->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_EQ(Send(S::SCI_GETZOOM), 0);
    EXPECT_GT(Send(S::SCI_GETFIRSTVISIBLELINE), 0);

    QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::AltModifier, {5, 5});
    QTest::mouseMove(area->viewport(), {60, 60});
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, Qt::AltModifier, {60, 60});
    EXPECT_TRUE(area->hasSelectedText());
    EXPECT_EQ(Send(S::SCI_SELECTIONISRECTANGLE), 0);
    EXPECT_EQ(Send(S::SCI_GETSELECTIONS), 1);
}

TEST_F(TextAreaTest, LooksLikeAPlainTextAreaInTheWindowsFontAndColours) {
    area->SetBytes("short");
    QCoreApplication::processEvents();
    for (unsigned long margin = 0; margin < unsigned(Send(S::SCI_GETMARGINS)); ++margin) {
        EXPECT_EQ(Send(S::SCI_GETMARGINWIDTHN, margin), 0) << margin;
    }
    EXPECT_EQ(Send(S::SCI_GETWRAPMODE), long{S::SC_WRAP_NONE});
    EXPECT_EQ(Send(S::SCI_GETEOLMODE), long{S::SC_EOL_CRLF});
    EXPECT_EQ(Send(S::SCI_GETCODEPAGE), long{S::SC_CP_UTF8});
    EXPECT_EQ(Send(S::SCI_GETSCROLLWIDTHTRACKING), 1);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible()); // even for a short text
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->lexer(), nullptr);

    const auto colour = [this](unsigned int message) {
        const long bgr = Send(message, S::STYLE_DEFAULT);
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    };
    EXPECT_EQ(colour(S::SCI_STYLEGETBACK), area->palette().color(QPalette::Base));
    EXPECT_EQ(colour(S::SCI_STYLEGETFORE), area->palette().color(QPalette::Text));
    EXPECT_EQ(Send(S::SCI_STYLEGETSIZEFRACTIONAL, S::STYLE_DEFAULT), long(WindowFont().pointSizeF() * 100));

    // A change of the window's font or colours reaches the text area.
    QFont big = WindowFont();
    big.setPointSize(14);
    window.setFont(big);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Base, Qt::darkBlue);
    window.setPalette(palette);
    EXPECT_EQ(Send(S::SCI_STYLEGETSIZEFRACTIONAL, S::STYLE_DEFAULT), 1400);
    EXPECT_EQ(colour(S::SCI_STYLEGETBACK), QColor(Qt::darkBlue));
}

} // namespace
} // namespace vantorel
