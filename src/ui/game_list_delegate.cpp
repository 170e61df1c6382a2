// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list_delegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

namespace vantorel {

namespace {

const QString kEllipsis(QChar(0x2026));

qsizetype CommonStart(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// The longest start of `text` no wider than `width`.
QString StartWithin(const QString& text, const QFontMetrics& metrics, int width) {
    qsizetype n = text.size();
    while (n > 0 && metrics.horizontalAdvance(text.left(n)) > width) {
        --n;
    }
    return text.left(n);
}

} // namespace

QString NameAsShown(const QString& name, const QString& above, const QString& below,
                    const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(name) <= width) {
        return name;
    }
    // The first character that tells this name from the neighbour most like it.
    qsizetype differs = 0;
    for (const QString* neighbour : {&above, &below}) {
        if (!neighbour->isEmpty() && *neighbour != name) {
            differs = std::max(differs, CommonStart(name, *neighbour));
        }
    }
    const QString cut_at_end = metrics.elidedText(name, Qt::ElideRight, width);
    if (cut_at_end.size() - 1 > differs) {
        return cut_at_end; // its start, up to past where it differs
    }
    // The start, as much as two fifths of the row take, then the part that differs, from the
    // start of its word (at most a dozen characters back).
    const QString start = StartWithin(name, metrics, width * 2 / 5);
    const int room = width - metrics.horizontalAdvance(start + kEllipsis);
    if (differs >= name.size()) { // a longer neighbour starts with all of this name: show its end
        QString end = metrics.elidedText(name.mid(start.size()), Qt::ElideLeft,
                                         room + metrics.horizontalAdvance(kEllipsis));
        if (end.startsWith(kEllipsis)) {
            end.remove(0, 1);
        }
        return start + kEllipsis + end;
    }
    qsizetype from = differs;
    while (from > start.size() && from > differs - 12 && name[from - 1] != QLatin1Char(' ')) {
        --from;
    }
    from = std::max(from, start.size());
    return start + kEllipsis + metrics.elidedText(name.mid(from), Qt::ElideRight, room);
}

void GameListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDisplay)) {
        return;
    }
    // The width the style leaves the text: its item rectangle less a margin on either side.
    const QWidget* view = option->widget;
    const QStyle* style = view != nullptr ? view->style() : nullptr;
    if (style == nullptr) {
        return;
    }
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, option, view) + 1;
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, view).width() - 2 * margin;
    const auto neighbour = [&](int step) {
        const QModelIndex next = index.siblingAtRow(index.row() + step);
        return next.isValid() ? next.data(Qt::DisplayRole).toString() : QString();
    };
    option->text = NameAsShown(option->text, neighbour(-1), neighbour(1), option->fontMetrics, width);
}

} // namespace vantorel
