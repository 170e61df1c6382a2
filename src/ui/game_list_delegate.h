// SPDX-License-Identifier: GPL-3.0-or-later
// How the game list draws a name too long for its row: cut where it differs from its neighbours
// rather than always at its end, so that two neighbouring rows of different names never read
// alike ("Ember Vault 2 - The Lant…Part Two (Europe)" above "…Part Three (Europe)").
#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace vantorel {

// `name` as it fits in `width` pixels beside its neighbours `above` and `below` (empty where
// there are none): whole if it fits; else cut at its end if what shows still reaches the first
// character where it differs from the neighbour most like it; else its start, "…", and the
// part from just before that character on (itself cut at its end when still too long, or shown
// from its end when the name is where it differs, being the start of a longer neighbour).
QString NameAsShown(const QString& name, const QString& above, const QString& below,
                    const QFontMetrics& metrics, int width);

class GameListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace vantorel
