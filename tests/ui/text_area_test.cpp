// SPDX-License-Identifier: GPL-3.0-or-later
// The text area both windows use: its bytes, its keys, its mouse and its look.
#include "application.h"
#include "clipboard_text.h"
#include "errors.h"
#include "text_area.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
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

// Other Linux programs take LF line breaks; the text area holds CR LF.
TEST_F(TextAreaTest, CopyAndCutPutPlainTextWithLineFeedsOnTheClipboard) {
    area->SetBytes("one\r\ntwo \xE9\r\n\r\nthree");
    const auto clipboard = [] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return std::pair(data->formats(), data->data(QStringLiteral("text/plain")));
    };
    const QStringList plain{QStringLiteral("text/plain")};
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), std::pair(plain, QByteArray("one\ntwo \xC3\xA9\n\nthree")));
    if (QApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "one\ntwo \u00e9\n\nthree");
    }

    area->setSelection(0, 2, 1, 3); // "e" CR LF "two": what Ctrl+Insert copies, and Ctrl+X cuts
    QTest::keyClick(area, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), std::pair(plain, QByteArray("e\ntwo")));
    area->setSelection(1, 0, 2, 0);
    QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), std::pair(plain, QByteArray("two \xC3\xA9\n")));
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier); // and pasted back as it was
    EXPECT_EQ(area->Bytes(), "one\r\ntwo \xE9\r\n\r\nthree");

    // A copy keeps the text it was made of; an empty selection copies nothing.
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Delete);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard().second, "one\ntwo \xC3\xA9\n\nthree");
}

// X11's primary selection offers a Select All's text only when a program asks for it, yet it
// must offer the text that was selected, not the text shown when the other program pastes.
TEST_F(TextAreaTest, SelectAllOffersTheSelectedTextAfterTheTextChanges) {
    struct Case {
        const char* name;
        std::function<void(TextArea*)> change;
    };
    const Case cases[] = {
        {"no change", [](TextArea*) {}},
        {"a new text loaded", [](TextArea* a) { a->SetBytes("ab\r\ncdX\xE9"); }}, // é across the old end
        {"the selection deleted", [](TextArea* a) { QTest::keyClick(a, Qt::Key_Delete); }},
        {"one character deleted",
         [](TextArea* a) {
             a->SendScintilla(S::SCI_GOTOPOS, 0UL);
             QTest::keyClick(a, Qt::Key_Delete);
         }},
        {"text typed",
         [](TextArea* a) {
             a->SendScintilla(S::SCI_GOTOPOS, 0UL);
             QTest::keyClicks(a, "xy");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->SetBytes("ab\r\ncd\xE9");
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        const ClipboardText offered(area, 0, Send(S::SCI_GETLENGTH)); // as Select All offers it
        c.change(area);
        EXPECT_EQ(offered.text().toStdString(), "ab\ncd\u00e9");
        area->SetBytes("other"); // what it keeps no later change reaches
        EXPECT_EQ(offered.text().toStdString(), "ab\ncd\u00e9");
    }
}

TEST_F(TextAreaTest, PastedLoneBreaksBecomeCrLf) {
    QApplication::clipboard()->setText(QStringLiteral("a\nb\rc\r\nd"));
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(area->text(), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(area->Bytes(), "a\r\nb\r\nc\r\nd");
}

TEST_F(TextAreaTest, CtrlWheelScrollsInsteadOfZooming) {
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
}

// Scintilla makes a rectangular selection on Ctrl+drag (or another modifier's); a plain text
// area has none, whatever is held.
TEST_F(TextAreaTest, NoDragMakesARectangularOrMultipleSelection) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "line " + std::to_string(i) + " of the cheat\r\n";
    }
    area->SetBytes(text);
    const Qt::KeyboardModifiers held[] = {
        Qt::ControlModifier,
        Qt::AltModifier,
        Qt::MetaModifier,
        Qt::ControlModifier | Qt::AltModifier,
        Qt::AltModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::MetaModifier,
    };
    for (const Qt::KeyboardModifiers modifiers : held) {
        SCOPED_TRACE(int(modifiers));
        Send(S::SCI_SETEMPTYSELECTION, 0);
        QTest::mousePress(area->viewport(), Qt::LeftButton, modifiers, {5, 5});
        // A drag is a move with the button held: QTest::mouseMove sends none with a button.
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 60), area->viewport()->mapToGlobal(QPointF(90, 60)),
                         Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(area->viewport(), &move);
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, modifiers, {90, 60});
        EXPECT_TRUE(area->hasSelectedText());
        EXPECT_EQ(Send(S::SCI_SELECTIONISRECTANGLE), 0);
        EXPECT_EQ(Send(S::SCI_GETSELECTIONS), 1);
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat("text/x-qscintilla-rectangular"));
        EXPECT_TRUE(QApplication::clipboard()->text().contains('\n')); // lines whole, one under another
    }
}

// Screen readers count in UTF-16 code units; the text area holds UTF-8, where "\xE9" and "\x80"
// take two and three bytes.
TEST_F(TextAreaTest, ScreenReadersGetTextCaretAndSelectionInUtf16Offsets) {
    // Qt makes the accessible object whether a screen reader listens or not. Scintilla keeps the
    // lines' UTF-16 offsets, a second pass over each new text, only from the first question on.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(accessible, nullptr);
    area->SetBytes("Caf\xE9 \x80 one\r\ntwo \xC5ngstr\xF6m\r\n\r\nend");
    EXPECT_EQ(Send(S::SCI_GETLINECHARACTERINDEX), S::SC_LINECHARACTERINDEX_NONE);
    const QString text = QString::fromUtf8("Caf\u00e9 \u20ac one\r\ntwo \u00c5ngstr\u00f6m\r\n\r\nend");
    QAccessibleTextInterface* reader = accessible->textInterface();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(reader->characterCount(), text.size());
    EXPECT_EQ(reader->text(0, -1), text);

    struct Row {
        int offset;
        long position; // in the held UTF-8
    };
    for (const Row row :
         {Row{0, 0}, Row{4, 5}, Row{6, 9}, Row{12, 15}, Row{16, 19}, Row{23, 28}, Row{28, 33}, Row{31, 36}}) {
        SCOPED_TRACE(row.offset);
        reader->setCursorPosition(row.offset);
        EXPECT_EQ(Send(S::SCI_GETCURRENTPOS), row.position);
        EXPECT_EQ(reader->cursorPosition(), row.offset);
        EXPECT_EQ(reader->text(row.offset, row.offset + 1), text.mid(row.offset, 1));
    }

    int start = -1, end = -1;
    EXPECT_EQ(reader->textAtOffset(15, QAccessible::LineBoundary, &start, &end),
              "two \u00c5ngstr\u00f6m\r\n");
    EXPECT_EQ(std::pair(start, end), std::pair(12, 26));
    EXPECT_EQ(reader->textAtOffset(17, QAccessible::WordBoundary, &start, &end),
              QString::fromUtf8("\u00c5ngstr\u00f6m"));
    EXPECT_EQ(reader->textBeforeOffset(17, QAccessible::LineBoundary, &start, &end), text.left(12));
    EXPECT_EQ(reader->textAfterOffset(17, QAccessible::LineBoundary, &start, &end), "\r\n");

    EXPECT_EQ(reader->selectionCount(), 0);
    Send(S::SCI_SETSEL, 5, 33); // from after "Caf\xE9" to before "end"
    ASSERT_EQ(reader->selectionCount(), 1);
    reader->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(4, 28));
    reader->setSelection(0, 0, 3);
    EXPECT_EQ(area->selectedText(), "Caf");

    // The offsets follow edits anywhere in the text.
    area->SendScintilla(S::SCI_INSERTTEXT, 0UL, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(reader->characterCount(), text.size() + 2);
    EXPECT_EQ(reader->textAtOffset(29, QAccessible::LineBoundary, &start, &end), "\r\n");
    EXPECT_EQ(std::pair(start, end), std::pair(28, 30));
    reader->setCursorPosition(33);
    EXPECT_EQ(Send(S::SCI_GETCURRENTPOS), 40); // the end
}

// The rows of `image` that hold anything but its top-left pixel's colour.
int InkRows(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// Every character a cheat text can show is drawn whole: as many rows of ink as the same glyph
// drawn alone on a roomy image, in the window font and a larger one.
TEST_F(TextAreaTest, EveryCharacterIsDrawnWholeInItsLine) {
    before->setFocus(); // no caret in the pictures
    for (const int points : {8, 13}) {
        QFont font = WindowFont();
        font.setPointSize(points);
        area->setFont(font);
        const QFontMetrics metrics(area->font());
        int needed_above = metrics.ascent();
        int needed_below = metrics.descent();
        for (int byte = 0x21; byte <= 0xFF; ++byte) {
            area->SetBytes(std::string(1, char(byte)));
            const QString text = area->text();
            if (text.isEmpty() || !text.front().isPrint()) {
                continue; // the undefined bytes and DEL: controls, nothing to draw
            }
            SCOPED_TRACE(testing::Message() << points << " pt, byte " << std::hex << byte);
            QImage alone(200, 200, QImage::Format_RGB32);
            alone.fill(Qt::white);
            QPainter painter(&alone);
            painter.setFont(area->font());
            painter.setPen(Qt::black);
            painter.drawText(QPointF(50, 100), text);
            painter.end();
            const QImage line = area->viewport()->grab().toImage();
            EXPECT_EQ(InkRows(line), InkRows(alone));
            const QRect ink = metrics.boundingRect(text.front());
            needed_above = std::max(needed_above, -ink.top());
            needed_below = std::max(needed_below, ink.bottom() + 1);
        }
        // The line is no higher than its tallest glyphs need.
        EXPECT_LE(Send(S::SCI_TEXTHEIGHT, 0), needed_above + needed_below + 1) << points << " pt";
    }
}

// The horizontal range covers the widest line as soon as a text is shown, though Scintilla has
// drawn only the first screen: a long line far below, or a line of fewer but wider letters.
TEST_F(TextAreaTest, TheHorizontalRangeCoversTheWidestLineFromTheStart) {
    struct Row {
        const char* name;
        std::string widest;
        std::string other;
    };
    const Row rows[] = {
        {"402 characters below 100 short lines", std::string(402, 'x'), "short"},
        {"wide letters beat many narrow ones", std::string(60, 'W'), std::string(100, 'i')},
        {"tabs", "a\tb\tc\td\te\tf\tg\th\ti\tj\tk", "abcdefghijk"},
    };
    for (const int points : {8, 16}) {
        QFont font = WindowFont();
        font.setPointSize(points);
        area->setFont(font);
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << points << " pt, " << row.name);
            std::string text;
            for (int i = 0; i < 100; ++i) {
                text += row.other + "\r\n";
            }
            area->SetBytes(text + row.widest + "\r\n" + row.other);
            QCoreApplication::processEvents();
            const QScrollBar* bar = area->horizontalScrollBar();
            const long line = 100, start = Send(S::SCI_POSITIONFROMLINE, line);
            const long width = Send(S::SCI_POINTXFROMPOSITION, 0, Send(S::SCI_GETLINEENDPOSITION, line)) -
                               Send(S::SCI_POINTXFROMPOSITION, 0, start);
            EXPECT_GT(width, area->viewport()->width());
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_GE(bar->maximum() + bar->pageStep(), width);
            EXPECT_LE(bar->maximum() + bar->pageStep(), width + 4 * QFontMetrics(area->font()).maxWidth());
        }
    }
}

// Tab stops every eight average character widths of the font, as on paper; a tab goes to the
// first stop to the right of where it starts.
TEST_F(TextAreaTest, TabStopsLieEveryEightAverageCharacterWidths) {
    std::string text = "\tX\r\na\tX\r\n\t\tX\r\nWWWWWWWWWWWWWWWW\tX\r\n";
    for (int i = 0; i < 300; ++i) {
        text += "line\r\n";
    }
    text += "far\t\tX\r\n"; // drawn only once scrolled into view
    for (const int points : {8, 14}) {
        QFont font = WindowFont();
        font.setPointSize(points);
        area->setFont(font);
        area->SetBytes(text);
        const int stop = 8 * QFontMetrics(area->font()).averageCharWidth();
        const auto x = [this](long position) { return Send(S::SCI_POINTXFROMPOSITION, 0, position); };
        const auto tab_ends_at = [&](long line, long tab) { // the x of the character after the tab
            const long start = Send(S::SCI_POSITIONFROMLINE, line);
            return x(start + tab + 1) - x(start);
        };
        const auto next_stop = [&](long line, long tab) {
            const long start = Send(S::SCI_POSITIONFROMLINE, line);
            return (x(start + tab) - x(start)) / stop * stop + stop;
        };
        QCoreApplication::processEvents();
        SCOPED_TRACE(points);
        EXPECT_EQ(tab_ends_at(0, 0), stop);
        EXPECT_EQ(tab_ends_at(1, 1), stop);
        EXPECT_EQ(tab_ends_at(2, 1), 2 * stop);
        EXPECT_GT(next_stop(3, 16), stop); // past the first stop already
        EXPECT_EQ(tab_ends_at(3, 16), next_stop(3, 16));
        Send(S::SCI_SETFIRSTVISIBLELINE, 302);
        QCoreApplication::processEvents();
        EXPECT_EQ(tab_ends_at(304, 4), 2 * stop);
        Send(S::SCI_SETFIRSTVISIBLELINE, 0);
    }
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
