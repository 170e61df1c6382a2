// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list_model.h"

#include "display_text.h"

#include <QSize>

#include "display_order.h"
#include "errors.h"

namespace vantorel {

GameListModel::GameListModel(int row_height, std::size_t capacity, QObject* parent)
    : QAbstractListModel(parent), row_height_(row_height), capacity_(capacity) {}

void GameListModel::Replace(std::vector<std::string> entries) {
    const bool overflow = entries.size() > capacity_;
    if (overflow) {
        entries.resize(capacity_);
    }
    SortForDisplay(entries);
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    if (overflow) {
        throw CheatError("Unable to insert a line");
    }
}

int GameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant GameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return FromCp1252Bytes(entries_[static_cast<std::size_t>(index.row())]);
    case Qt::SizeHintRole:
        return QSize(0, row_height_);
    default:
        return {};
    }
}

} // namespace vantorel
