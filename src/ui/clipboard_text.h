// SPDX-License-Identifier: GPL-3.0-or-later
// The text a text area puts on the clipboard and on X11's primary selection: plain text with LF
// line breaks, as other Linux programs take it, made only when a program asks for it, so that
// copying or selecting a whole 50 MB cheat costs no conversion of it.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <optional>

namespace vantorel {

class TextArea;

// UTF-8 text with CR LF (or lone CR) breaks as UTF-16 text with LF breaks.
QString WithLineFeeds(const char* utf8, qsizetype length);

class ClipboardText : public QMimeData {
    Q_OBJECT

public:
    // A copy of the text at hand: UTF-8 with CR LF breaks.
    explicit ClipboardText(QByteArray utf8);
    // The area's text from `start` to `end` (byte positions) as it is when asked for, or
    // nothing once the area is gone: what X11's primary selection offers while it is selected.
    ClipboardText(TextArea* area, long start, long end);

    QStringList formats() const override;
    bool hasFormat(const QString& mime_type) const override;

protected:
    QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

private:
    QByteArray utf8_;
    QPointer<TextArea> area_;
    long start_ = 0;
    long end_ = 0;
    mutable std::optional<QString> text_; // made at the first request
};

} // namespace vantorel
