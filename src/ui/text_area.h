// SPDX-License-Identifier: GPL-3.0-or-later
// The text areas of both windows (Memo1, memo1): a plain, editable multi-line text area on
// Scintilla, which lays out only the lines in view, so a cheat near the read limit shows at once.
#pragma once

#include <Qsci/qsciscintilla.h>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Holds its text as UTF-8 with CR LF breaks, decoded from and encoded to the cheat texts'
// Windows-1252 bytes, so every byte but NUL round-trips. It looks and answers keys like a plain
// text area: no margins, no wrapping, both scroll bars always shown, the palette's colours and
// the window font; Tab and Shift+Tab move the focus, Enter and Shift+Enter start a new line,
// and only the usual moving, editing, clipboard and undo keys are bound. There is no zoom and
// no rectangular or multiple selection. What it copies or selects reaches the clipboard and
// X11's primary selection with LF line breaks, as other Linux programs take text.
class TextArea : public QsciScintilla {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);
    ~TextArea() override;

    // The whole text as Windows-1252 bytes with CR LF breaks. Throws UnencodableCharacter for
    // the first character typed or pasted that Windows-1252 cannot hold.
    std::string Bytes() const;

    // Replaces the text with `bytes` (Windows-1252), shown up to its first NUL, and forgets the
    // undo history. A text equal to the one shown changes nothing, scroll position and
    // selection included; returns whether the text was replaced.
    bool SetBytes(std::string_view bytes);

    // Adds `bytes` (Windows-1252, no NUL) at the end, as one step the user can undo; the caret,
    // selection and scroll position stay.
    void AppendBytes(std::string_view bytes);

    // The text's last two bytes (or fewer) as it holds them, read without the whole text: all
    // that the append rule looks at (whether the text is empty or ends with CR LF), which UTF-8
    // keeps as Windows-1252 would.
    std::string EndBytes() const;

    // Line `index` as it is now, without its line break, in Windows-1252; nothing past the
    // last line. Throws UnencodableCharacter like Bytes().
    std::optional<std::string> LineBytes(std::size_t index) const;

    // Copy and Select All take no time of their own at any size: the clipboard's text is made
    // when a program asks for it.
    void copy() override;
    void selectAll(bool select = true) override;

protected:
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Holds(std::string_view bytes) const;
    void CoverWidestLine(std::string_view text);
    void SetVisibleTabStops();
    void SetTabStops(long line);
    void BindPlainKeys();
    void ApplyFont();
    void ApplyColours();

    int tab_stop_ = 1;                  // pixels between two tab stops
    int widest_character_ = 1;          // pixels
    std::array<float, 256> advances_{}; // each byte's width, a tab's the most it can advance
};

} // namespace vantorel
