// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of the main window's game list, kept in display order.
#pragma once

#include "game_list.h"

#include <QAbstractListModel>
#include <string_view>

namespace vantorel {

// Holds a list file's bytes and its entries' places in them; a row becomes a QString only when
// the view asks for it.
class GameListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit GameListModel(int row_height, QObject* parent = nullptr);

    // Shows `list` in place of every entry. A list cut at its capacity is shown with the entries
    // that fitted, then fails with "Unable to insert a line".
    void Replace(ShownGameList list);

    // The entry's bytes, as the list file holds them.
    std::string_view Entry(int row) const { return list_[static_cast<std::size_t>(row)]; }

    // The view asks for every row's index when it lays the list out: no virtual checks here.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int row_height_;
    ShownGameList list_;
};

} // namespace vantorel
