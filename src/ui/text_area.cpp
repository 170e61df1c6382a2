// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_area.h"

#include "clipboard_text.h"
#include "cp1252.h"
#include "errors.h"
#include "line_text.h"
#include "text_area_accessible.h"
#include "widest_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vantorel {

namespace {

// A key with its modifiers as Scintilla's key map names it.
constexpr long Key(int key, int modifiers = QsciScintillaBase::SCMOD_NORM) {
    return key | (modifiers << 16);
}

// The keys of a plain text area, and nothing else: Scintilla's own map has a code editor's
// extras (Ctrl+L cuts a line, Ctrl+D duplicates it, Ctrl+T swaps two, Ctrl++ zooms, ...).
// Copy and Select All are the text area's own (TextArea::keyPressEvent).
void AssignPlainKeys(const QsciScintillaBase& area) {
    using S = QsciScintillaBase;
    constexpr int kShift = S::SCMOD_SHIFT;
    constexpr int kCtrl = S::SCMOD_CTRL;
    struct Binding {
        long key;
        int command;
    };
    static constexpr Binding kBindings[] = {
        {Key(S::SCK_LEFT), S::SCI_CHARLEFT},
        {Key(S::SCK_LEFT, kShift), S::SCI_CHARLEFTEXTEND},
        {Key(S::SCK_LEFT, kCtrl), S::SCI_WORDLEFT},
        {Key(S::SCK_LEFT, kCtrl | kShift), S::SCI_WORDLEFTEXTEND},
        {Key(S::SCK_RIGHT), S::SCI_CHARRIGHT},
        {Key(S::SCK_RIGHT, kShift), S::SCI_CHARRIGHTEXTEND},
        {Key(S::SCK_RIGHT, kCtrl), S::SCI_WORDRIGHT},
        {Key(S::SCK_RIGHT, kCtrl | kShift), S::SCI_WORDRIGHTEXTEND},
        {Key(S::SCK_UP), S::SCI_LINEUP},
        {Key(S::SCK_UP, kShift), S::SCI_LINEUPEXTEND},
        {Key(S::SCK_DOWN), S::SCI_LINEDOWN},
        {Key(S::SCK_DOWN, kShift), S::SCI_LINEDOWNEXTEND},
        {Key(S::SCK_HOME), S::SCI_HOME},
        {Key(S::SCK_HOME, kShift), S::SCI_HOMEEXTEND},
        {Key(S::SCK_HOME, kCtrl), S::SCI_DOCUMENTSTART},
        {Key(S::SCK_HOME, kCtrl | kShift), S::SCI_DOCUMENTSTARTEXTEND},
        {Key(S::SCK_END), S::SCI_LINEEND},
        {Key(S::SCK_END, kShift), S::SCI_LINEENDEXTEND},
        {Key(S::SCK_END, kCtrl), S::SCI_DOCUMENTEND},
        {Key(S::SCK_END, kCtrl | kShift), S::SCI_DOCUMENTENDEXTEND},
        {Key(S::SCK_PRIOR), S::SCI_PAGEUP},
        {Key(S::SCK_PRIOR, kShift), S::SCI_PAGEUPEXTEND},
        {Key(S::SCK_NEXT), S::SCI_PAGEDOWN},
        {Key(S::SCK_NEXT, kShift), S::SCI_PAGEDOWNEXTEND},
        {Key(S::SCK_BACK), S::SCI_DELETEBACK},
        {Key(S::SCK_BACK, kShift), S::SCI_DELETEBACK},
        {Key(S::SCK_BACK, kCtrl), S::SCI_DELWORDLEFT},
        {Key(S::SCK_DELETE), S::SCI_CLEAR},
        {Key(S::SCK_DELETE, kShift), S::SCI_CUT},
        {Key(S::SCK_DELETE, kCtrl), S::SCI_DELWORDRIGHT},
        {Key(S::SCK_INSERT, kShift), S::SCI_PASTE},
        {Key(S::SCK_RETURN), S::SCI_NEWLINE},
        {Key(S::SCK_RETURN, kShift), S::SCI_NEWLINE},
        {Key('X', kCtrl), S::SCI_CUT},
        {Key('V', kCtrl), S::SCI_PASTE},
        {Key('Z', kCtrl), S::SCI_UNDO},
        {Key('Z', kCtrl | kShift), S::SCI_REDO},
        {Key('Y', kCtrl), S::SCI_REDO},
    };
    area.SendScintilla(S::SCI_CLEARALLCMDKEYS);
    for (const Binding& binding : kBindings) {
        area.SendScintilla(S::SCI_ASSIGNCMDKEY, static_cast<unsigned long>(binding.key),
                           long{binding.command});
    }
}

// The held UTF-8 as Windows-1252 in one pass, eight ASCII bytes at a time: a 50 MB cheat is
// encoded in the time of a copy. Nothing where Utf8ToCp1252 must speak instead: a character
// Windows-1252 cannot hold, or a malformed sequence.
std::optional<std::string> QuickCp1252(std::string_view utf8) {
    std::string out(utf8.size(), '\0');
    char* to = out.data();
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    while (from < end) {
        std::uint64_t eight = 0;
        if (end - from >= 8 && (std::memcpy(&eight, from, 8), (eight & 0x8080808080808080ULL) == 0)) {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
            continue;
        }
        const auto lead = static_cast<unsigned char>(*from);
        if (lead < 0x80) {
            *to++ = *from++;
            continue;
        }
        // U+00A0 to U+00FF, Latin-1's letters and signs, are their own Windows-1252 bytes.
        if ((lead == 0xC2 || lead == 0xC3) && end - from >= 2 &&
            (static_cast<unsigned char>(from[1]) & 0xC0) == 0x80) {
            const unsigned code_point = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(from[1]) & 0x3Fu);
            if (code_point >= 0xA0) {
                *to++ = static_cast<char>(code_point);
                from += 2;
                continue;
            }
        }
        const auto sequence =
            DecodeUtf8Sequence(std::string_view(from, static_cast<std::size_t>(end - from)));
        const auto byte = sequence ? EncodeCp1252(sequence->code_point) : std::nullopt;
        if (!byte) {
            return std::nullopt;
        }
        *to++ = static_cast<char>(*byte);
        from += sequence->length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

// How far the glyphs of every character a cheat text can show (Windows-1252's bytes 20-7E,
// A0-FF and the defined ones of 80-9F) reach above and below the baseline in `font`.
struct GlyphReach {
    double above;
    double below;
};
GlyphReach ReachOfCheatCharacters(const QFont& font) {
    const QFontMetricsF metrics(font);
    GlyphReach reach{0, 0};
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const char32_t c = DecodeCp1252(static_cast<unsigned char>(byte));
        if (byte == 0x7F || (byte >= 0x80 && byte < 0xA0 && c == static_cast<char32_t>(byte))) {
            continue; // controls: nothing to draw
        }
        const QRectF ink = metrics.boundingRect(QChar(static_cast<char16_t>(c)));
        reach.above = std::max(reach.above, -ink.top());
        reach.below = std::max(reach.below, ink.bottom());
    }
    return reach;
}

// Hands `handler` the mouse event as if no modifier but Shift were held.
template <typename Handler> void WithShiftOnly(QMouseEvent* event, Handler handler) {
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers() & Qt::ShiftModifier,
                      event->pointingDevice());
    plain.setTimestamp(event->timestamp());
    handler(&plain);
    event->setAccepted(plain.isAccepted());
}

// Strips the line break Scintilla returns a line with: CR LF, or a lone CR or LF inserted by
// code (Scintilla ends a line at either, as the text's own rules do).
std::string_view WithoutBreak(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Hands `piece` the UTF-8 form of `bytes` (Windows-1252), 128 KiB of bytes at a time, each
// piece decoded into one reused buffer that stays in the processor's cache; stops at the first
// piece for which `piece` returns false. Returns whether every piece was taken.
template <typename Piece> bool ForEachUtf8Piece(std::string_view bytes, Piece piece) {
    constexpr std::size_t kPieceBytes = std::size_t{1} << 17;
    std::unique_ptr<char[]> buffer; // the longest form of a byte is three bytes
    while (!bytes.empty()) {
        const std::string_view next = bytes.substr(0, kPieceBytes);
        bytes.remove_prefix(next.size());
        if (!buffer) {
            buffer = std::make_unique_for_overwrite<char[]>(3 * next.size());
        }
        const char* end = Cp1252ToUtf8(next, buffer.get());
        if (!piece(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())))) {
            return false;
        }
    }
    return true;
}

} // namespace

TextArea::TextArea(QWidget* parent) : QsciScintilla(parent) {
    // A document with no style bytes: without a lexer every character has the default style,
    // and the document is half the size.
    const long document = SendScintilla(SCI_CREATEDOCUMENT, 0UL, long{SC_DOCUMENTOPTION_STYLES_NONE});
    SendScintilla(SCI_SETDOCPOINTER, 0UL, reinterpret_cast<void*>(document));
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, reinterpret_cast<void*>(document)); // the view holds it now

    // Settings of the document itself come after it is in place.
    setLexer(nullptr);
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL); // a pasted lone CR or LF becomes CR LF

    for (long margin = 0; margin < SendScintilla(SCI_GETMARGINS); ++margin) {
        SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin), 0L);
    }
    setWrapMode(WrapNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SendScintilla(SCI_SETHSCROLLBAR, 1UL);
    SendScintilla(SCI_SETVSCROLLBAR, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);

    setAutoIndent(false);
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setCallTipsStyle(CallTipsNone);
    setFolding(NoFoldStyle);
    setIndentationGuides(false);
    setCaretLineVisible(false);
    setWhitespaceVisibility(WsInvisible);
    setEdgeMode(EdgeNone);
    SendScintilla(SCI_SETMULTIPLESELECTION, 0UL);
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 0UL);
    SendScintilla(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0UL);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, static_cast<unsigned long>(SCVS_NONE));

    AssignPlainKeys(*this);
    // QScintilla sets a font of its own; the text area takes the window's, as other controls do.
    QWidget::setFont(QFont());
    ApplyFont();
    ApplyColours();
    MakeAccessible(this);
    // Scintilla tells of a change just before it draws the lines it changed or brought into view.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { SetVisibleTabStops(); });
}

TextArea::~TextArea() = default;

std::string TextArea::Bytes() const {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    const std::string_view utf8(text, length);
    std::optional<std::string> bytes = QuickCp1252(utf8);
    if (!bytes) {
        bytes = Utf8ToCp1252(utf8); // fails with the first character it cannot hold
    }
    NormalizeLineBreaksInPlace(*bytes);
    return std::move(*bytes);
}

bool TextArea::SetBytes(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0')); // a NUL ends a shown text
    const std::size_t size = Cp1252Utf8Size(bytes);
    if (size == static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH)) && Holds(bytes)) {
        return false;
    }
    // Loading is no edit to undo, and the history would keep a copy of both texts.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    // Room for edits beyond the text: Scintilla would otherwise copy the whole text into a
    // larger buffer at the first key typed, or line appended, after a load.
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(size + std::max<std::size_t>(size / 16, 65536)));
    // Decoded piece by piece into Scintilla's own buffer: the whole text is never held twice.
    ForEachUtf8Piece(bytes, [this](std::string_view utf8) {
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
        return true;
    });
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
    SendScintilla(SCI_GOTOPOS, 0UL);
    CoverWidestLine(bytes);
    return true;
}

// Whether the text held is `bytes` decoded, compared piece by piece: most texts differ at once.
bool TextArea::Holds(std::string_view bytes) const {
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    const auto* shown = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    std::size_t at = 0;
    const bool same = ForEachUtf8Piece(bytes, [&](std::string_view utf8) {
        const bool piece_same =
            utf8.size() <= length - at && std::memcmp(shown + at, utf8.data(), utf8.size()) == 0;
        at += utf8.size();
        return piece_same;
    });
    return same && at == length;
}

void TextArea::AppendBytes(std::string_view bytes) {
    const std::string utf8 = Cp1252ToUtf8(bytes);
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
}

std::string TextArea::EndBytes() const {
    const auto length = static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH));
    std::string end;
    for (unsigned long at = length - std::min(length, 2UL); at < length; ++at) {
        end += static_cast<char>(SendScintilla(SCI_GETCHARAT, at));
    }
    return end;
}

std::optional<std::string> TextArea::LineBytes(std::size_t index) const {
    if (index >= static_cast<std::size_t>(SendScintilla(SCI_GETLINECOUNT))) {
        return std::nullopt;
    }
    const auto length =
        static_cast<std::size_t>(SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(index)));
    std::string line(length, '\0');
    SendScintilla(SCI_GETLINE, static_cast<unsigned long>(index), static_cast<void*>(line.data()));
    return Utf8ToCp1252(WithoutBreak(line));
}

void TextArea::copy() {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (start == end) {
        return;
    }
    const auto* text = reinterpret_cast<const char*>(static_cast<intptr_t>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
    QApplication::clipboard()->setMimeData(new ClipboardText(QByteArray(text, end - start)));
}

// Scintilla's own Select All copies the whole text for X11's primary selection at once, as it
// does for every selection it sets. The main selection's ends are set here without that, and
// the primary selection offers the selected text only when a program asks for it.
void TextArea::selectAll(bool select) {
    if (!select) {
        QsciScintilla::selectAll(false);
        return;
    }
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, 0L);
    SendScintilla(SCI_SETSELECTIONNCARET, 0UL, length);
    if (QClipboard* clipboard = QApplication::clipboard(); clipboard->supportsSelection()) {
        clipboard->setMimeData(new ClipboardText(this, 0, length), QClipboard::Selection);
    }
    emit QSCN_SELCHANGED(length > 0); // as Scintilla tells of each selection it sets
}

QMimeData* TextArea::toMimeData(const QByteArray& text, bool) const {
    return new ClipboardText(text);
}

// Scintilla widens the horizontal scroll range only as it draws lines, so a long line below the
// first screen left the bar dead until it was drawn. The range covers the widest line of `text`
// (the shown text as Windows-1252) from the start: only the lines whose estimated width comes
// near the widest are laid out to measure them. Edits widen it as Scintilla draws them.
void TextArea::CoverWidestLine(std::string_view text) {
    long widest = 1;
    for (const std::size_t line :
         WidestLineCandidates(text, advances_, 4.0F * float(widest_character_), 64)) {
        const auto index = static_cast<unsigned long>(line);
        SetTabStops(long(line));
        const long start = SendScintilla(SCI_POSITIONFROMLINE, index);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, index);
        widest = std::max(widest, SendScintilla(SCI_POINTXFROMPOSITION, 0UL, end) -
                                      SendScintilla(SCI_POINTXFROMPOSITION, 0UL, start));
    }
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(widest));
}

// Scintilla keeps tab stops per line: the lines in view get theirs before they are drawn.
void TextArea::SetVisibleTabStops() {
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long last =
        std::min(first + SendScintilla(SCI_LINESONSCREEN) + 1, SendScintilla(SCI_GETLINECOUNT) - 1);
    for (long line = first; line <= last; ++line) {
        SetTabStops(line);
    }
}

void TextArea::SetTabStops(long line) {
    const auto index = static_cast<unsigned long>(line);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, index);
    const long length = SendScintilla(SCI_GETLINEENDPOSITION, index) - start;
    const auto* text = reinterpret_cast<const char*>(
        static_cast<intptr_t>(SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length)));
    const long tabs = std::count(text, text + length, '\t');
    if (tabs == 0) {
        return;
    }
    // Stops as far as the line can reach: each tab a stop further, each byte a widest character.
    constexpr long kMostStops = 4096; // past them, Scintilla's own width in spaces serves
    const long stops = std::min(kMostStops, tabs + length * widest_character_ / tab_stop_ + 1);
    const long last = stops * tab_stop_;
    if (SendScintilla(SCI_GETNEXTTABSTOP, index, 0L) == tab_stop_ &&
        SendScintilla(SCI_GETNEXTTABSTOP, index, last - 1) == last) {
        return; // already set for this font
    }
    SendScintilla(SCI_CLEARTABSTOPS, index);
    for (long k = 1; k <= stops; ++k) {
        SendScintilla(SCI_ADDTABSTOP, index, k * tab_stop_);
    }
}

void TextArea::resizeEvent(QResizeEvent* event) {
    QsciScintilla::resizeEvent(event);
    SetVisibleTabStops(); // lines come into view
}

// Tab and Shift+Tab move the focus, as in any plain text area; Scintilla would insert a tab.
bool TextArea::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

// A key with Ctrl (and without Alt, which with Ctrl is AltGr) types nothing: it is a command
// or nothing at all, whatever character the keyboard reports with it.
void TextArea::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        event->matches(QKeySequence::Copy) ? copy() : selectAll();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier) || event->text().isEmpty()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    QKeyEvent command(event->type(), event->key(), modifiers, event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), QString(), event->isAutoRepeat(),
                      event->count(), event->device());
    QsciScintilla::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
}

// The mouse selects as in a plain text area: Shift extends the selection, and no other modifier
// changes what a click or a drag does (QScintilla makes a rectangular selection of a Ctrl+drag,
// whatever Scintilla's own setting for it says).
void TextArea::mousePressEvent(QMouseEvent* event) {
    WithShiftOnly(event, [this](QMouseEvent* plain) { QsciScintilla::mousePressEvent(plain); });
}
void TextArea::mouseMoveEvent(QMouseEvent* event) {
    WithShiftOnly(event, [this](QMouseEvent* plain) { QsciScintilla::mouseMoveEvent(plain); });
}
void TextArea::mouseReleaseEvent(QMouseEvent* event) {
    WithShiftOnly(event, [this](QMouseEvent* plain) { QsciScintilla::mouseReleaseEvent(plain); });
}
void TextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    WithShiftOnly(event, [this](QMouseEvent* plain) { QsciScintilla::mouseDoubleClickEvent(plain); });
}

// Ctrl with the wheel scrolls like the wheel alone: the text has one size.
void TextArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QsciScintilla::wheelEvent(event);
        return;
    }
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                      event->buttons(), event->modifiers() & ~Qt::ControlModifier, event->phase(),
                      event->inverted(), event->source(), event->pointingDevice());
    QsciScintilla::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

// The font and colours follow the window's, as a plain text area's do.
void TextArea::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    } else if (event->type() == QEvent::PaletteChange) {
        ApplyColours();
    }
}

void TextArea::ApplyFont() {
    const QFont f = font();
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / logicalDpiY();
    SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(STYLE_DEFAULT), f.family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT),
                  long(qRound(points * double(SC_FONT_SIZE_MULTIPLIER))));
    SendScintilla(SCI_STYLESETWEIGHT, static_cast<unsigned long>(STYLE_DEFAULT), long{f.weight()});
    SendScintilla(SCI_STYLESETITALIC, static_cast<unsigned long>(STYLE_DEFAULT), long{f.italic()});
    SendScintilla(SCI_STYLECLEARALL);

    // Tab stops every eight average character widths of the font, as a printout has them and a
    // plain text area does; Scintilla counts tab widths in spaces, the nearest of which serves
    // lines it has not been told the stops of.
    const QFontMetrics whole_pixels(f, this);
    tab_stop_ = std::max(1, 8 * whole_pixels.averageCharWidth());
    widest_character_ = std::max(1, whole_pixels.maxWidth());
    SendScintilla(SCI_SETTABWIDTH,
                  static_cast<unsigned long>(std::max(
                      1, qRound(double(tab_stop_) / whole_pixels.horizontalAdvance(QLatin1Char(0x20))))));
    SetVisibleTabStops();
    // Each byte's width for the estimates of CoverWidestLine; a control, which Scintilla shows as
    // its name in a box, as a few of the widest characters.
    const QFontMetricsF fractional(f, this);
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = DecodeCp1252(static_cast<unsigned char>(byte));
        const QChar shown(static_cast<char16_t>(c));
        advances_[static_cast<std::size_t>(byte)] = byte == '\t' ? float(tab_stop_)
                                                    : shown.isPrint() && c != 0x7F
                                                        ? float(fractional.horizontalAdvance(shown))
                                                        : 4.0F * float(widest_character_);
    }
    if (SendScintilla(SCI_GETLENGTH) > 0) {
        try {
            CoverWidestLine(Bytes()); // the same lines are wider or narrower now
        } catch (const UnencodableCharacter&) {
            SendScintilla(SCI_SETSCROLLWIDTH, 1UL); // a typed character: the drawn lines tell
        }
    }

    // Scintilla clips each line to the font's ascent and descent, where the accent above a
    // capital (Å, É, Š) often reaches higher: each line gains what the highest and the lowest
    // glyph of the cheat texts' characters need, and no more.
    const GlyphReach reach = ReachOfCheatCharacters(f);
    const QFontMetricsF metrics(f, this);
    SendScintilla(SCI_SETEXTRAASCENT,
                  static_cast<unsigned long>(std::max(0.0, std::ceil(reach.above - metrics.ascent()))));
    SendScintilla(SCI_SETEXTRADESCENT,
                  static_cast<unsigned long>(std::max(0.0, std::ceil(reach.below - metrics.descent()))));
}

void TextArea::ApplyColours() {
    const QPalette& p = palette();
    SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), p.color(QPalette::Base));
    SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(STYLE_DEFAULT), p.color(QPalette::Text));
    SendScintilla(SCI_STYLECLEARALL);
    SendScintilla(SCI_SETSELBACK, 1UL, p.color(QPalette::Highlight));
    SendScintilla(SCI_SETSELFORE, 1UL, p.color(QPalette::HighlightedText));
    SendScintilla(SCI_SETCARETFORE, p.color(QPalette::Text));
}

} // namespace vantorel
