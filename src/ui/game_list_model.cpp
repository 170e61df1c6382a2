// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list_model.h"

#include "display_text.h"
#include "errors.h"

#include <QSize>

namespace vantorel {

// Presents a ShownGameList to Qt's views as a flat, one-column list. Replace swaps the whole list
// inside a model reset, and data decodes a row's bytes on request.
GameListModel::GameListModel(int row_height, QObject* parent)
    : QAbstractListModel(parent), row_height_(row_height) {
}

void GameListModel::Replace(ShownGameList list) {
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
    // Thrown only after the reset has ended, so the views are left showing a consistent list.
    if (list_.cut()) {
        throw CheatError("Unable to insert a line");
    }
}

QModelIndex GameListModel::index(int row, int column, const QModelIndex& parent) const {
    const bool valid =
        row >= 0 && static_cast<std::size_t>(row) < list_.size() && column == 0 && !parent.isValid();
    return valid ? createIndex(row, column) : QModelIndex();
}

int GameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

QVariant GameListModel::data(const QModelIndex& index, int role) const {
    // An index kept from before a Replace can lie past the end of a shorter list; it gets an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return FromCp1252Bytes(Entry(index.row()));
    case Qt::SizeHintRole:
        return QSize(0, row_height_);
    default:
        return {};
    }
}

} // namespace vantorel
