// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_area_accessible.h"

#include "text_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

namespace vantorel {

namespace {

using S = QsciScintillaBase;
constexpr long kUtf16 = S::SC_LINECHARACTERINDEX_UTF16;

// UTF-16 code units of UTF-8 text: one for each character, two for one beyond the BMP.
int Utf16Units(const char* utf8, long length) {
    int units = 0;
    for (long i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        units += (byte & 0xC0) != 0x80 ? 1 : 0;
        units += byte >= 0xF0 ? 1 : 0;
    }
    return units;
}

class TextAreaAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextAreaAccessible(TextArea* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Send(S::SCI_GETREADONLY);
        s.readOnly = !s.editable;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // The position of a UTF-16 offset, and the offset of a position (a byte of the UTF-8 text).
    long Position(int offset) const {
        KeepIndex();
        offset = std::clamp(offset, 0, characterCount());
        const long line = Send(S::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), kUtf16);
        const long first = Send(S::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf16);
        const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        return Send(S::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start),
                    long{offset - first});
    }
    int Offset(long position) const {
        KeepIndex();
        position = std::clamp(position, 0L, Send(S::SCI_GETLENGTH));
        const long line = Send(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        const long start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long first = Send(S::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf16);
        return static_cast<int>(first) + Utf16Units(Range(start, position), position - start);
    }

    // The text between two positions.
    QString TextBetween(long start, long end) const {
        return end > start ? QString::fromUtf8(Range(start, end), end - start) : QString();
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = Offset(Send(S::SCI_GETSELECTIONSTART));
            *end = Offset(Send(S::SCI_GETSELECTIONEND));
        }
    }
    int selectionCount() const override {
        return Send(S::SCI_GETSELECTIONSTART) != Send(S::SCI_GETSELECTIONEND) ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            const long caret = Send(S::SCI_GETCURRENTPOS);
            Send(S::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            Send(S::SCI_SETSEL, static_cast<unsigned long>(Position(start)), Position(end));
        }
    }
    int cursorPosition() const override { return Offset(Send(S::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int offset) override {
        Send(S::SCI_GOTOPOS, static_cast<unsigned long>(Position(offset)));
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    QString text(int start, int end) const override {
        if (end < 0) {
            end = characterCount();
        }
        return TextBetween(Position(start), Position(end));
    }
    int characterCount() const override {
        KeepIndex();
        const long lines = Send(S::SCI_GETLINECOUNT);
        const long last = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
        const long length = Send(S::SCI_GETLENGTH);
        const long first = Send(S::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(lines - 1), kUtf16);
        return static_cast<int>(first) + Utf16Units(Range(last, length), length - last);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        const auto [unit_start, unit_end] = Unit(offset, type);
        return unit_start > 0 ? Answer(Unit(unit_start - 1, type), start, end) : Answer({-1, -1}, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        const auto [unit_start, unit_end] = Unit(offset, type);
        return unit_end < characterCount() && unit_end > unit_start ? Answer(Unit(unit_end, type), start, end)
                                                                    : Answer({-1, -1}, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return Answer(Unit(offset, type), start, end);
    }

    QRect characterRect(int offset) const override {
        const long position = Position(offset);
        const long next = Send(S::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        const int x = static_cast<int>(Send(S::SCI_POINTXFROMPOSITION, 0UL, position));
        const int y = static_cast<int>(Send(S::SCI_POINTYFROMPOSITION, 0UL, position));
        const int width = static_cast<int>(Send(S::SCI_POINTXFROMPOSITION, 0UL, next)) - x;
        const int height = static_cast<int>(Send(S::SCI_TEXTHEIGHT, 0UL));
        const QRect rect(Area()->viewport()->mapToGlobal(QPoint(x, y)), QSize(std::max(width, 1), height));
        return rect;
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint p = Area()->viewport()->mapFromGlobal(point);
        const long position =
            Send(S::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), long{p.y()});
        return position >= 0 ? Offset(position) : -1;
    }
    void scrollToSubstring(int start, int end) override {
        Send(S::SCI_SCROLLRANGE, static_cast<unsigned long>(Position(end)), Position(start));
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset; // one font and one colour throughout: no runs to tell
        return QString();
    }

private:
    // Scintilla keeps each line's first UTF-16 offset from the first question on, through every
    // edit. Not before: Qt makes this object as the text area is first shown, screen reader or
    // not, and the index costs each new text a second pass over all of it.
    void KeepIndex() const {
        if (!indexed_) {
            Send(S::SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(kUtf16));
            indexed_ = true;
        }
    }

    TextArea* Area() const { return static_cast<TextArea*>(widget()); }
    long Send(unsigned int message, unsigned long w = 0, long l = 0) const {
        return Area()->SendScintilla(message, w, l);
    }
    const char* Range(long start, long end) const {
        return reinterpret_cast<const char*>(static_cast<intptr_t>(
            Send(S::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
    }

    // The offsets of the unit of text (character, word, line, ...) that holds `offset`. Words and
    // sentences are found within the offset's line: a line of a cheat is its own paragraph.
    std::pair<int, int> Unit(int offset, QAccessible::TextBoundaryType type) const {
        const int count = characterCount();
        if (type == QAccessible::NoBoundary) {
            return {0, count};
        }
        offset = std::clamp(offset, 0, count);
        const long position = Position(offset);
        if (type == QAccessible::CharBoundary) {
            return {offset, Offset(Send(S::SCI_POSITIONAFTER, static_cast<unsigned long>(position)))};
        }
        const long line = Send(S::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        const long line_start = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long next_line = Send(S::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        const long line_end = next_line < 0 ? Send(S::SCI_GETLENGTH) : next_line;
        const int first = Offset(line_start);
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            return {first, Offset(line_end)};
        }
        const QString text = TextBetween(line_start, line_end);
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                     : QTextBoundaryFinder::Sentence,
                                   text);
        finder.setPosition(offset - first);
        const qsizetype before = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        finder.setPosition(std::max<qsizetype>(before, 0));
        const qsizetype after = finder.toNextBoundary();
        return {first + static_cast<int>(std::max<qsizetype>(before, 0)),
                first + static_cast<int>(after < 0 ? text.size() : after)};
    }
    QString Answer(std::pair<int, int> unit, int* start, int* end) const {
        *start = unit.first;
        *end = unit.second;
        return unit.first < 0 ? QString() : text(unit.first, unit.second);
    }

    mutable bool indexed_ = false;
};

QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
    if (object != nullptr && object->isWidgetType() &&
        class_name == QLatin1String(TextArea::staticMetaObject.className())) {
        return new TextAreaAccessible(static_cast<TextArea*>(object));
    }
    return nullptr;
}

// Tells screen readers of one text area's changes. Scintilla reports an edit before it is made
// (the only notice that does not make QScintilla count offsets from the start of the text): a
// removal is told then, with the text about to go; an insertion once it is in the text, at the
// next notice or when the event at hand has been handled, whichever comes first.
class ChangeTeller : public QObject {
public:
    explicit ChangeTeller(TextArea* area) : QObject(area), area_(area) {}

    void Modified(int position, int type, int length) {
        if ((type & S::SC_MOD_BEFOREINSERT) != 0 && pending_ &&
            position == pending_->position + pending_->length) {
            pending_->length += length; // a text set piece by piece is told as one insertion
            return;
        }
        Flush();
        auto* accessible = Listened();
        if (accessible == nullptr) {
            return;
        }
        const int offset = accessible->Offset(position);
        if ((type & S::SC_MOD_BEFOREDELETE) != 0) {
            QAccessibleTextRemoveEvent event(area_, offset,
                                             accessible->TextBetween(position, position + length));
            QAccessible::updateAccessibility(&event);
        } else if ((type & S::SC_MOD_BEFOREINSERT) != 0) {
            pending_ = Insertion{position, length, offset};
            QTimer::singleShot(0, this, [this] { Flush(); });
        }
    }

    void Updated() {
        Flush();
        auto* accessible = Listened();
        if (accessible == nullptr) {
            return;
        }
        const int caret = accessible->cursorPosition();
        if (caret != caret_) {
            caret_ = caret;
            QAccessibleTextCursorEvent event(area_, caret);
            QAccessible::updateAccessibility(&event);
        }
        std::pair<int, int> selection{0, 0};
        accessible->selection(0, &selection.first, &selection.second);
        if (selection != selection_) {
            selection_ = selection;
            QAccessibleTextSelectionEvent event(area_, selection.first, selection.second);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    struct Insertion {
        long position;
        long length;
        int offset;
    };

    // The area's accessible object while an assistive technology listens; none otherwise, so
    // that nothing is made or told for no one.
    TextAreaAccessible* Listened() const {
        if (!QAccessible::isActive()) {
            return nullptr;
        }
        return dynamic_cast<TextAreaAccessible*>(QAccessible::queryAccessibleInterface(area_));
    }

    void Flush() {
        if (!pending_) {
            return;
        }
        const Insertion insertion = *pending_;
        pending_.reset();
        if (auto* accessible = Listened()) {
            QAccessibleTextInsertEvent event(
                area_, insertion.offset,
                accessible->TextBetween(insertion.position, insertion.position + insertion.length));
            QAccessible::updateAccessibility(&event);
        }
    }

    TextArea* area_;
    std::optional<Insertion> pending_;
    int caret_ = -1;
    std::pair<int, int> selection_{0, 0};
};

} // namespace

void MakeAccessible(TextArea* area) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // Only the notices before an edit (ClipboardText keeps a Select All's bytes at them too):
    // those after it make QScintilla count the edit's offset from the start of the text, and
    // convert a whole new text to a QString.
    area->SendScintilla(S::SCI_SETMODEVENTMASK,
                        static_cast<unsigned long>(S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE));
    auto* teller = new ChangeTeller(area);
    QObject::connect(area, &S::SCN_MODIFIED, teller,
                     [teller](int position, int type, const char*, int length, int, int, int, int, int, int) {
                         teller->Modified(position, type, length);
                     });
    QObject::connect(area, &S::SCN_UPDATEUI, teller, [teller](int) { teller->Updated(); });
}

} // namespace vantorel
