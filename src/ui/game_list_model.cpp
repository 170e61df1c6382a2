// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list_model.h"

#include "display_text.h"

#include <QSize>
#include <algorithm>
#include <array>
#include <cstdint>

#include "cp1252.h"
#include "errors.h"

namespace vantorel {

namespace {

// Primary weights of the Windows-1252 bytes: blanks, punctuation and symbols first (in byte
// order), then digits, then letters, each accented letter weighing as its base letter and
// case ignored. Letters that stand for two ("æ", "œ", "ß", "þ") weigh as both.
struct Weights {
    std::array<std::array<unsigned char, 2>, 256> of{};
};

const Weights& PrimaryWeights() {
    static const Weights weights = [] {
        Weights w;
        unsigned char next = 1;
        const auto is_letter_or_digit = [](int b) {
            return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        };
        static const char* const kBase[64] = {
            // 0xC0-0xDF
            "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
            "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",
            // 0xE0-0xFF
            "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
            "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
        };
        std::array<const char*, 256> base{};
        for (int b = 0xC0; b <= 0xFF; ++b) {
            base[b] = kBase[b - 0xC0];
        }
        base[0x8A] = base[0x9A] = "s"; // Š š
        base[0x8C] = base[0x9C] = "oe"; // Œ œ
        base[0x8E] = base[0x9E] = "z"; // Ž ž
        base[0x9F] = "y";               // Ÿ
        base[0x83] = "f";               // ƒ
        for (int b = 1; b < 256; ++b) {
            if (!is_letter_or_digit(b) && base[b] == nullptr) {
                w.of[b][0] = next++; // ranks 1..: everything that is neither letter nor digit
            }
        }
        const unsigned char digits = next;
        const unsigned char letters = static_cast<unsigned char>(digits + 10);
        const auto letter = [&](char c) { return static_cast<unsigned char>(letters + (c - 'a')); };
        for (int b = 0; b < 256; ++b) {
            if (b >= '0' && b <= '9') {
                w.of[b][0] = static_cast<unsigned char>(digits + (b - '0'));
            } else if (b >= 'A' && b <= 'Z') {
                w.of[b][0] = letter(static_cast<char>(b - 'A' + 'a'));
            } else if (b >= 'a' && b <= 'z') {
                w.of[b][0] = letter(static_cast<char>(b));
            } else if (base[b] != nullptr) {
                w.of[b][0] = letter(base[b][0]);
                w.of[b][1] = base[b][1] != '\0' ? letter(base[b][1]) : 0;
            }
        }
        return w;
    }();
    return weights;
}

std::string PrimaryKey(std::string_view name) {
    const Weights& weights = PrimaryWeights();
    std::string key;
    key.reserve(name.size());
    for (const char c : name) {
        const auto& weight = weights.of[static_cast<unsigned char>(c)];
        key.push_back(static_cast<char>(weight[0]));
        if (weight[1] != 0) {
            key.push_back(static_cast<char>(weight[1]));
        }
    }
    return key;
}

// The first eight weights as one number, so that most comparisons touch no string at all.
std::uint64_t Prefix(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return prefix;
}

int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = FoldCaseCp1252(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldCaseCp1252(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

void SortForDisplay(std::vector<std::string>& names) {
    struct Row {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<std::string> keys;
    keys.reserve(names.size());
    std::vector<Row> rows;
    rows.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.push_back(PrimaryKey(names[i]));
        rows.push_back({Prefix(keys.back()), static_cast<std::uint32_t>(i)});
    }
    // By weight; then names that differ only in accents by their letters' byte order; names
    // that differ only in case keep the order of the file.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        if (const int c = keys[a.index].compare(keys[b.index]); c != 0) {
            return c < 0;
        }
        if (const int c = CompareFolded(names[a.index], names[b.index]); c != 0) {
            return c < 0;
        }
        return a.index < b.index;
    });

    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Row& row : rows) {
        sorted.push_back(std::move(names[row.index]));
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
