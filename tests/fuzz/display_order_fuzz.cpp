// SPDX-License-Identifier: GPL-3.0-or-later
// The display order on arbitrary list texts, against a plain reference comparison written from
// the rule itself (blanks and punctuation in byte order, then digits, then letters without
// their accents and case, letters that stand for two as both; then the case-folded bytes; then
// the file order). The sorted list must be exactly the reference order: ordered pair by pair,
// every entry once, names that compare equal in file order. The comparison must be a total
// order that agrees with the reference, and the keys must order names as their first eight
// weights do.
//
// Input: a list text, split into entries as the main window splits its list file.
#include "cp1252.h"
#include "display_order.h"
#include "fuzz_check.h"
#include "line_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace vantorel;

namespace {

// The plain letters each accented or joined letter of Windows-1252 sorts as.
const std::array<std::string, 256>& BaseLetters() {
    static const std::array<std::string, 256> base = [] {
        const std::pair<const char*, const char*> letters[] = {
            {"ÀÁÂÃÄÅàáâãäå", "a"}, {"Ææ", "ae"},  {"Çç", "c"},  {"ÈÉÊËèéêë", "e"},
            {"ÌÍÎÏìíîï", "i"},     {"Ðð", "d"},   {"Ññ", "n"},  {"ÒÓÔÕÖØòóôõöø", "o"},
            {"ÙÚÛÜùúûü", "u"},     {"ÝýÿŸ", "y"}, {"Þþ", "th"}, {"ß", "ss"},
            {"Šš", "s"},           {"Œœ", "oe"},  {"Žž", "z"},  {"ƒ", "f"},
        };
        std::array<std::string, 256> b;
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                b[c] = std::string(1, static_cast<char>(c | 0x20));
            }
        }
        for (const auto& [utf8, plain] : letters) {
            for (const char byte : Utf8ToCp1252(utf8)) {
                b[static_cast<unsigned char>(byte)] = plain;
            }
        }
        return b;
    }();
    return base;
}

// A name's primary weights as (class, value) pairs: 0 for everything that is neither digit
// nor letter (valued by its byte), 1 for digits, 2 for letters.
std::vector<std::pair<int, int>> ReferenceWeights(std::string_view name) {
    std::vector<std::pair<int, int>> weights;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= '0' && byte <= '9') {
            weights.emplace_back(1, byte - '0');
        } else if (!BaseLetters()[byte].empty()) {
            for (const char letter : BaseLetters()[byte]) {
                weights.emplace_back(2, letter - 'a');
            }
        } else {
            weights.emplace_back(0, byte);
        }
    }
    return weights;
}

// The weights a key holds: the first eight.
std::vector<std::pair<int, int>> ReferenceKey(std::string_view name) {
    std::vector<std::pair<int, int>> weights = ReferenceWeights(name);
    weights.resize(std::min<std::size_t>(weights.size(), 8));
    return weights;
}

int Sign(int x) {
    return (x > 0) - (x < 0);
}

int ReferenceCompare(std::string_view a, std::string_view b) {
    const auto wa = ReferenceWeights(a), wb = ReferenceWeights(b);
    if (wa != wb) {
        return wa < wb ? -1 : 1;
    }
    const std::string fa = FoldCaseCp1252(a), fb = FoldCaseCp1252(b);
    return fa == fb ? 0 : fa < fb ? -1 : 1; // std::string compares bytes as unsigned char
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DisplayEntry> entries;
    std::vector<std::string> names;
    ForEachEntry(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view name = std::string_view(text).substr(begin, end - begin);
        entries.push_back({DisplayKey(name), static_cast<std::uint32_t>(begin)});
        names.emplace_back(name);
    });
    const std::vector<DisplayEntry> file_order = entries;
    SortForDisplay(text, entries);

    std::vector<std::uint64_t> starts, sorted_starts;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        starts.push_back(file_order[i].start);
        sorted_starts.push_back(entries[i].start);
    }
    std::sort(sorted_starts.begin(), sorted_starts.end());
    Check(sorted_starts == starts, "the sorted list holds every entry once");

    std::vector<std::string> shown;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        shown.emplace_back(EntryAt(text, entries[i].start));
        Check(entries[i].key == DisplayKey(shown.back()), "each entry keeps its own key");
        if (i > 0) {
            const int c = ReferenceCompare(shown[i - 1], shown[i]);
            Check(c <= 0, "each name comes after the one before it in the reference order");
            Check(c != 0 || entries[i - 1].start < entries[i].start, "equal names keep their file order");
        }
    }
    // Every pair of the first few entries, both ways round.
    const std::size_t n = std::min<std::size_t>(names.size(), 24);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const int c = CompareForDisplay(names[i], names[j]);
            Check(Sign(c) == ReferenceCompare(names[i], names[j]),
                  "the comparison agrees with the reference");
            Check(Sign(c) == -Sign(CompareForDisplay(names[j], names[i])), "the comparison is antisymmetric");
            const std::uint64_t ki = DisplayKey(names[i]), kj = DisplayKey(names[j]);
            Check((ki < kj) == (ReferenceKey(names[i]) < ReferenceKey(names[j])),
                  "keys order as the first eight weights do");
            Check((ki == kj) == (ReferenceKey(names[i]) == ReferenceKey(names[j])),
                  "keys are equal exactly when the first eight weights are");
            if (ki < kj) {
                Check(c < 0, "a smaller key means an earlier name");
            }
        }
    }
    return 0;
}
