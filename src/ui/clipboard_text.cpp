// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard_text.h"

#include "text_area.h"

#include <algorithm>
#include <cstring>

namespace vantorel {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

} // namespace

QString WithLineFeeds(const char* utf8, qsizetype length) {
    if (length == 0) {
        return QString(); // nothing to search, perhaps at no address
    }
    QByteArray lf(length, Qt::Uninitialized);
    char* out = lf.data();
    for (qsizetype i = 0; i < length;) {
        const auto* cr =
            static_cast<const char*>(std::memchr(utf8 + i, '\r', static_cast<std::size_t>(length - i)));
        const qsizetype run = (cr != nullptr ? cr - utf8 : length) - i;
        std::memcpy(out, utf8 + i, static_cast<std::size_t>(run));
        out += run;
        i += run;
        if (i < length) { // a CR: with the LF after it, or alone, it is one LF
            *out++ = '\n';
            i += (i + 1 < length && utf8[i + 1] == '\n') ? 2 : 1;
        }
    }
    lf.truncate(out - lf.data());
    return QString::fromUtf8(lf);
}

ClipboardText::ClipboardText(QByteArray utf8) : utf8_(std::move(utf8)) {
}

ClipboardText::ClipboardText(TextArea* area, long start, long end) : area_(area), start_(start), end_(end) {
    // Scintilla tells of an edit just before it makes it (the text area lets those notices
    // through), so the bytes still are those selected; Scintilla claims the selection again
    // only for a new selection, not when an edit collapses this one.
    connect(area, &TextArea::SCN_MODIFIED, this, [this](int, int type) {
        if ((type & (TextArea::SC_MOD_BEFOREINSERT | TextArea::SC_MOD_BEFOREDELETE)) != 0) {
            Keep();
        }
    });
}

// The area's bytes from start_ to end_, cut to its text as it is now.
std::string_view ClipboardText::Selected() const {
    const long length = area_->SendScintilla(TextArea::SCI_GETLENGTH);
    const long start = std::clamp(start_, 0L, length);
    const long end = std::clamp(end_, start, length);
    const auto* text = reinterpret_cast<const char*>(static_cast<intptr_t>(
        area_->SendScintilla(TextArea::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
    return {text, static_cast<std::size_t>(end - start)};
}

// Answers from a copy of the selected bytes from now on, no longer from the area.
void ClipboardText::Keep() {
    if (!area_) {
        return;
    }
    const std::string_view selected = Selected();
    utf8_ = QByteArray(selected.data(), static_cast<qsizetype>(selected.size())); // null if empty: no text
    disconnect(area_, nullptr, this, nullptr);
    area_ = nullptr;
}

QStringList ClipboardText::formats() const {
    return {kPlainText};
}

bool ClipboardText::hasFormat(const QString& mime_type) const {
    return mime_type == kPlainText;
}

QVariant ClipboardText::retrieveData(const QString& mime_type, QMetaType) const {
    if (mime_type != kPlainText) {
        return {};
    }
    if (!text_) {
        if (!utf8_.isNull()) {
            text_ = WithLineFeeds(utf8_.constData(), utf8_.size());
        } else if (area_) {
            const std::string_view selected = Selected();
            // Not kept: the text may still change, and then utf8_ answers.
            return WithLineFeeds(selected.data(), static_cast<qsizetype>(selected.size()));
        } else {
            text_ = QString();
        }
    }
    return *text_;
}

} // namespace vantorel
