// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_access_keys.h"

#include <QSet>

namespace vantorel {

namespace {

// The key a character stands for: its upper-case form when it is a digit or a letter A to Z.
char16_t KeyOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') {
        return static_cast<char16_t>(u - u'a' + u'A');
    }
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ? u : 0;
}

} // namespace

QStringList WithAccessKeys(const QStringList& captions) {
    QSet<char16_t> taken;
    QStringList marked;
    for (const QString& caption : captions) {
        QString escaped = caption;
        escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
        if (caption == QLatin1String("-")) {
            marked << caption;
            continue;
        }
        qsizetype key = -1;
        for (qsizetype i = 0; i < caption.size() && key < 0; ++i) {
            if (KeyOf(caption[i]) != 0 && !taken.contains(KeyOf(caption[i]))) {
                key = i;
            }
        }
        if (key >= 0) {
            taken.insert(KeyOf(caption[key]));
            // Positions move right by one for every "&" doubled before the key.
            const qsizetype at = key + caption.left(key).count(QLatin1Char('&'));
            escaped.insert(at, QLatin1Char('&'));
        }
        marked << escaped;
    }
    return marked;
}

} // namespace vantorel
