#include "game_list_model.h"

#include "display_text.h"

#include <QCollator>
#include <QSize>
#include <algorithm>
#include <numeric>

#include "errors.h"

namespace vantorel {

void SortForDisplay(std::vector<std::string>& names) {
    // One fixed locale, so the order never depends on the user's environment.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);

    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const std::string& name : names) {
        keys.push_back(collator.sortKey(FromCp1252Bytes(name)));
    }
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (names[a].empty() != names[b].empty()) {
            return names[a].empty();
        }
        return keys[a].compare(keys[b]) < 0;
    });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(names[i]));
    }
    names = std::move(sorted);
}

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
