// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list_view.h"

#include "game_list_delegate.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

namespace vantorel {

GameListView::GameListView(QWidget* parent) : QListView(parent) {
    setItemDelegate(new GameListDelegate(this));
}

bool GameListView::ShowsWhole(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.text = index.data(Qt::DisplayRole).toString(); // the whole name
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.index = index;
    // The style draws the text inside its item rectangle less a margin on either side.
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    return option.fontMetrics.horizontalAdvance(option.text) <= text.width() - 2 * margin;
}

// Qt makes the first entry current, unselected, when the list takes the focus, so its first
// Down would select the second. With nothing selected, the first step selects an end instead.
void GameListView::keyPressEvent(QKeyEvent* event) {
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (rows > 0 && plain && selectionModel() != nullptr && !selectionModel()->hasSelection()) {
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Home:
        case Qt::Key_PageUp:
            setCurrentIndex(model()->index(0, 0, rootIndex()));
            event->accept();
            return;
        case Qt::Key_End:
            setCurrentIndex(model()->index(rows - 1, 0, rootIndex()));
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

// A click on the empty area below the entries keeps the selection as it is.
void GameListView::mousePressEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void GameListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void GameListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

// Names longer than the list is wide show "…"; their row's tooltip gives the whole name.
bool GameListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && !ShowsWhole(index)) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                               visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

} // namespace vantorel
