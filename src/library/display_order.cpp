// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_order.h"

#include "cp1252.h"
#include "line_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// The weights of `name` from the `skip`th on, eight of them as one number in DisplayKey's form.
std::uint64_t KeyAfter(std::string_view name, std::size_t skip) {
    const char* p = name.data();
    const char* const end = p + name.size();
    // Whole bytes first, while they hold no more weights than are left to skip.
    for (; p < end && skip > 0; ++p) {
        const auto& w = kWeights.of[static_cast<unsigned char>(*p)];
        const std::size_t n = w[0] == 0 ? 0 : w[1] == 0 ? 1 : 2;
        if (n == 0) {
            return 0; // a NUL: the weights ended before the skip did
        }
        if (n > skip) {
            break; // a letter that weighs as two, split by the skip
        }
        skip -= n;
    }
    WeightReader reader(std::string_view(p, static_cast<std::size_t>(end - p)));
    for (; skip > 0; --skip) {
        reader.Next();
    }
    std::uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        key = (key << 8) | reader.Next();
    }
    return key;
}

// How many bytes two entries of a text share at their starts before they differ, or before a CR,
// LF or NUL that ends both, or before the text ends. Identical bytes weigh the same and fold the
// same, so the display order of the two is that of what follows.
std::size_t SharedBeginning(const char* a, const char* b, const char* end) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
        // The high bit of each zero byte of v; exact for the lowest one, which is all that is used.
        const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
        const std::size_t room = static_cast<std::size_t>(end - std::max(a, b));
        for (; room - i >= 8; i += 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            const std::uint64_t stops =
                (x ^ y) | zero_bytes(x) | zero_bytes(x ^ (kOnes * '\r')) | zero_bytes(x ^ (kOnes * '\n'));
            if (stops != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
            }
        }
    }
    for (; a + i < end && b + i < end && a[i] == b[i] && a[i] != '\r' && a[i] != '\n' && a[i] != '\0'; ++i) {
    }
    return i;
}

// Sorts a text's entries into display order. First by their keys, with no name read; then each run
// of equal keys by the next eight weights of its names, each name read once a round rather than
// once a comparison, and so on. A run small enough, or still alike after kRounds rounds, is sorted
// by comparing its names whole; names that weigh the same, by their case-folded bytes; equal
// names by their starts, so in file order.
class EntrySorter {
public:
    explicit EntrySorter(std::string_view text) : text_(text) {}

    void Sort(std::vector<DisplayEntry>& entries) const {
        std::sort(entries.begin(), entries.end(), ByKey());
        ForEachRun(entries.begin(), entries.end(), [this](Iterator first, Iterator last) {
            const std::uint64_t key = first->key;
            SortRun(first, last, 0);
            for (; first != last; ++first) {
                first->key = key; // the rounds below took the key for the weights they sorted by
            }
        });
    }

private:
    using Iterator = std::vector<DisplayEntry>::iterator;
    static constexpr std::size_t kRounds = 4;       // weights 9 to 40 by rounds; past them, whole names
    static constexpr std::ptrdiff_t kSmallRun = 16; // as few as std::sort sorts by insertion

    struct ByKey {
        bool operator()(const DisplayEntry& a, const DisplayEntry& b) const { return a.key < b.key; }
    };

    // Calls `each(first, last)` for each run of two or more entries of equal keys in a sorted range.
    template <typename Each> static void ForEachRun(Iterator first, Iterator last, Each each) {
        while (first != last) {
            Iterator next = first + 1;
            while (next != last && next->key == first->key) {
                ++next;
            }
            if (next - first > 1) {
                each(first, next);
            }
            first = next;
        }
    }

    std::string_view Name(std::uint32_t start) const { return EntryAt(text_, start); }

    // Sorts a run of entries whose names share their first 8 * (round + 1) weights; each key holds
    // the last eight of them.
    void SortRun(Iterator first, Iterator last, std::size_t round) const {
        if ((first->key & 0xFF) == 0) { // the weights end within these eight: they are all alike
            std::sort(first, last, [this](const DisplayEntry& a, const DisplayEntry& b) {
                const int c = CompareFolded(Name(a.start), Name(b.start));
                return c != 0 ? c < 0 : a.start < b.start;
            });
        } else if (last - first <= kSmallRun || round == kRounds) {
            std::sort(first, last, [this](const DisplayEntry& a, const DisplayEntry& b) {
                const int c = CompareAt(a.start, b.start);
                return c != 0 ? c < 0 : a.start < b.start;
            });
        } else {
            // The names lie all over the text: ask for those a few entries ahead while this one is read.
            constexpr std::ptrdiff_t kAhead = 16;
            for (Iterator it = first; it != last; ++it) {
                if (last - it > kAhead) {
                    __builtin_prefetch(text_.data() + it[kAhead].start);
                }
                it->key = KeyAfter(Name(it->start), 8 * (round + 1));
            }
            std::sort(first, last, ByKey());
            ForEachRun(first, last, [this, round](Iterator f, Iterator l) { SortRun(f, l, round + 1); });
        }
    }

    // CompareForDisplay of the entries at two starts.
    int CompareAt(std::uint32_t a, std::uint32_t b) const {
        const char* const end = text_.data() + text_.size();
        const std::size_t shared = SharedBeginning(text_.data() + a, text_.data() + b, end);
        return CompareForDisplay(Name(a + static_cast<std::uint32_t>(shared)),
                                 Name(b + static_cast<std::uint32_t>(shared)));
    }

    std::string_view text_;
};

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
    EntrySorter(text).Sort(entries);
}

} // namespace vantorel
