// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_order.h"

#include "cp1252.h"
#include "line_text.h"

#include <algorithm>
#include <array>

namespace vantorel {

namespace {

// Primary weights of the Windows-1252 bytes: blanks, punctuation and symbols first (in byte
// order), then digits, then letters, each accented letter weighing as its base letter and case
// ignored. Letters that stand for two weigh as both. NUL weighs nothing: a name's weights end
// there.
struct Weights {
    std::array<std::array<unsigned char, 2>, 256> of{};
};

constexpr bool IsLetterOrDigit(int b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

constexpr Weights MakeWeights() {
    // The letters 0xC0-0xDF stand for; 0xE0-0xFF are their small forms, but for 0xFF (ÿ), a y.
    // 0xD7 (×) and 0xF7 (÷) are no letters.
    // clang-format off
    constexpr std::array<const char*, 32> kAccented = {
        "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",  "i",  // C0-CF
        "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", "th", "ss", // D0-DF
    };
    // clang-format on
    std::array<const char*, 256> base{};
    for (int b = 0xC0; b <= 0xFF; ++b) {
        base[b] = kAccented[(b - 0xC0) % 32];
    }
    base[0xFF] = "y";               // ÿ
    base[0x8A] = base[0x9A] = "s";  // Š š
    base[0x8C] = base[0x9C] = "oe"; // Œ œ
    base[0x8E] = base[0x9E] = "z";  // Ž ž
    base[0x9F] = "y";               // Ÿ
    base[0x83] = "f";               // ƒ

    Weights w;
    unsigned char next = 1;
    for (int b = 1; b < 256; ++b) {
        if (!IsLetterOrDigit(b) && base[b] == nullptr) {
            w.of[b][0] = next++; // ranks 1..: everything that is neither letter nor digit
        }
    }
    const unsigned char digits = next;
    const unsigned char letters = static_cast<unsigned char>(digits + 10);
    const auto letter = [letters](char c) { return static_cast<unsigned char>(letters + (c - 'a')); };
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
}

constexpr Weights kWeights = MakeWeights();

// A name's weights one at a time; 0 once they end.
class WeightReader {
public:
    explicit WeightReader(std::string_view name) : p_(name.data()), end_(name.data() + name.size()) {}

    unsigned Next() {
        if (pending_ != 0) {
            const unsigned w = pending_;
            pending_ = 0;
            return w;
        }
        if (p_ == end_) {
            return 0;
        }
        const auto& w = kWeights.of[static_cast<unsigned char>(*p_++)];
        if (w[0] == 0) {
            p_ = end_; // NUL
        }
        pending_ = w[1];
        return w[0];
    }

private:
    const char* p_;
    const char* end_;
    unsigned pending_ = 0;
};

// Byte by byte after case folding: puts names that weigh the same (differing in accents) in a
// fixed order.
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

// Sorts entries by key, then by their whole names, then by their starts; `name(start)` gives the
// name of the entry at that start.
template <typename Name> void SortEntries(std::vector<DisplayEntry>& entries, Name name) {
    std::sort(entries.begin(), entries.end(), [&name](const DisplayEntry& a, const DisplayEntry& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        if (a.start == b.start) {
            return false;
        }
        const int c = CompareForDisplay(name(a.start), name(b.start));
        return c != 0 ? c < 0 : a.start < b.start;
    });
}

} // namespace

int CompareForDisplay(std::string_view a, std::string_view b) {
    WeightReader x(a), y(b);
    for (;;) {
        const unsigned wx = x.Next(), wy = y.Next();
        if (wx != wy) {
            return wx < wy ? -1 : 1;
        }
        if (wx == 0) {
            break;
        }
    }
    return CompareFolded(a, b);
}

std::uint64_t DisplayKey(std::string_view name) {
    // WeightReader's sequence, unrolled: this runs once for every entry of a list.
    std::uint64_t key = 0;
    int weights = 0;
    for (std::size_t i = 0; i < name.size() && weights < 8; ++i) {
        const auto& w = kWeights.of[static_cast<unsigned char>(name[i])];
        if (w[0] == 0) {
            break;
        }
        key = (key << 8) | w[0];
        ++weights;
        if (w[1] != 0 && weights < 8) {
            key = (key << 8) | w[1];
            ++weights;
        }
    }
    return weights == 0 ? 0 : key << (8 * (8 - weights));
}

void SortForDisplay(std::string_view text, std::vector<DisplayEntry>& entries) {
    SortEntries(entries, [text](std::uint32_t start) { return EntryAt(text, start); });
}

} // namespace vantorel
