// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of the main window's game list, kept in display order.
#pragma once

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace vantorel {

class GameListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr std::size_t kDefaultCapacity = 16'000'000;

    explicit GameListModel(int row_height, std::size_t capacity = kDefaultCapacity, QObject* parent = nullptr);

    // Replaces every entry with `entries`, sorted once. Past the capacity the list keeps the
    // entries that fitted and fails with "Unable to insert a line".
    void Replace(std::vector<std::string> entries);

    // The entry's bytes, as the list file holds them.
    const std::string& Entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int row_height_;
    std::size_t capacity_;
    std::vector<std::string> entries_;
};

} // namespace vantorel
