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
#include <string_view>

namespace vantorel {

class TextArea;

// UTF-8 text with CR LF (or lone CR) breaks as UTF-16 text with LF breaks.
QString WithLineFeeds(const char* utf8, qsizetype length);

class ClipboardText : public QMimeData {
    Q_OBJECT

public:
    // A copy of the text at hand: UTF-8 with CR LF breaks.
    explicit ClipboardText(QByteArray utf8);
    // The area's text from `start` to `end` (byte positions), read from the area when asked for
    // until its text first changes, then from the copy taken just before that change; nothing
    // once the area is gone. What X11's primary selection offers for a Select All.
    ClipboardText(TextArea* area, long start, long end);

    QStringList formats() const override;
    bool hasFormat(const QString& mime_type) const override;

protected:
    QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

private:
    std::string_view Selected() const;
    void Keep();

    QByteArray utf8_;
    QPointer<TextArea> area_;
    long start_ = 0;
    long end_ = 0;
    mutable std::optional<QString> text_; // made at the first request
};

} // namespace vantorel
