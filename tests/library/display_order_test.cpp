// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_order.h"
#include "line_text.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// The names in display order, sorted as the main window sorts the entries of a list file.
std::vector<std::string> Sorted(const std::vector<std::string>& names) {
    std::string text;
    std::vector<DisplayEntry> entries;
    for (const std::string& name : names) {
        entries.push_back({DisplayKey(name), static_cast<std::uint32_t>(text.size())});
        text += name + "\n";
    }
    SortForDisplay(text, entries);
    std::vector<std::string> sorted;
    for (const DisplayEntry& entry : entries) {
        sorted.emplace_back(EntryAt(text, entry.start));
    }
    return sorted;
}

TEST(DisplayOrder, IgnoresCaseKeepsAccentsTogetherAndPutsEmptyNamesFirst) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"zeta", "", "Alpha", "\xE9t\xE9", "beta", "Beta", "ete", "alpha", "", "10"},
         {"", "", "10", "Alpha", "alpha", "beta", "Beta", "ete", "\xE9t\xE9", "zeta"}},
        // blanks and punctuation, digits, letters; Æ as AE, Œ as OE
        {{"Zirpo", "\xC6gis", "Aegis", "_under", " space", "9 Lives", "\x8Cuvre", "Oeuvre"},
         {" space", "_under", "9 Lives", "Aegis", "\xC6gis", "Oeuvre", "\x8Cuvre", "Zirpo"}},
        // the file's own edge cases: an empty entry first; case ignored
        {{"A", "", "B"}, {"", "A", "B"}},
        {{"b", "A", "c"}, {"A", "b", "c"}},
        // ß as ss, þ as th, Š as S, ÿ as y; a shorter name before the longer one it starts
        {{"Stra\xDF"
          "e",
          "Strasse", "Strass", "\xDEov", "Thov",
          "\x8A"
          "a",
          "Sa", "\xFF", "y"},
         {"Sa",
          "\x8A"
          "a",
          "Strass", "Strasse",
          "Stra\xDF"
          "e",
          "Thov", "\xDEov", "y", "\xFF"}},
    };
    for (const auto& [names, expected] : cases) {
        EXPECT_EQ(Sorted(names), expected);
    }
}

// Past the eight weights a key holds, and where a letter weighing as two straddles the eighth,
// only the whole names tell the order.
TEST(DisplayOrder, NamesAlikeInTheirFirstEightWeightsCompareWhole) {
    struct Case {
        std::string_view before, after;
    };
    const Case cases[] = {
        {"Brisk Morel Sibs. 2", "Brisk Morel Sibs. 3"},
        {"Amber Fleet Dash", "amber fleet dash III"},
        {"aaaaaaa\xC6", "aaaaaaaaf"}, // Æ gives "ae": the eighth weight is a, then e < f
        {"aaaaaaaae", "aaaaaaa\xC6z"},
        {"abcdefgh", "abcdefgh!"},
        {"Caf\xE9 Racer Deluxe", "cafe racer deluxf"},
    };
    for (const auto& [before, after] : cases) {
        EXPECT_LT(CompareForDisplay(before, after), 0) << before << " | " << after;
        EXPECT_GT(CompareForDisplay(after, before), 0) << before << " | " << after;
        EXPECT_LE(DisplayKey(before), DisplayKey(after)) << before << " | " << after;
    }
    EXPECT_EQ(DisplayKey("Brisk Morel Sibs. 2"), DisplayKey("brisk morel 64"));
    EXPECT_EQ(CompareForDisplay("Caf\xC9", "caf\xE9"), 0); // case alone
    EXPECT_NE(CompareForDisplay("Cafe", "Caf\xE9"), 0);    // an accent is more than case
}

TEST(DisplayOrder, SortsEntriesOfAListTextAndKeepsFileOrderForEqualNames) {
    const std::string text = "b\r\nB\nAa\r\naa\rb\r\n\r\nAA";
    std::vector<DisplayEntry> entries;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view name = std::string_view(text).substr(start, end - start);
        entries.push_back({DisplayKey(name), static_cast<std::uint32_t>(start)});
        if (end == std::string::npos) {
            break;
        }
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    SortForDisplay(text, entries);
    std::vector<std::size_t> starts;
    for (const DisplayEntry& entry : entries) {
        starts.push_back(entry.start);
    }
    // "" at 15; Aa 5, aa 9, AA 17; b 0, B 3, b 12
    EXPECT_EQ(starts, (std::vector<std::size_t>{15, 5, 9, 17, 0, 3, 12}));
}

// Many names alike far past their first eight weights, as lists of one series are: the sort
// takes them apart by later weights, round by round, where letters weighing as two straddle the
// rounds' bounds, and by whole names once the rounds run out; names that differ in case alone
// keep their file order. The sort must agree with sorting by CompareForDisplay.
TEST(DisplayOrder, SortsManyNamesSharingLongBeginningsAsTheirWholeNamesCompare) {
    const std::string_view parts[] = {"aaaaaaa", "AAAAAAA", "aaaaaa\xC6", "\xC6", "ae", "ab", "b", "e",
                                      "\xE9",    "E",       "\xDF",       "ss",   " ",  "9",  "-", ""};
    std::uint32_t seed = 20;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::string text;
    std::vector<DisplayEntry> entries;
    for (int n = 0; n < 4000; ++n) {
        std::string name;
        for (std::uint32_t k = next(13); k > 0; --k) {
            name += parts[next(std::size(parts))];
        }
        entries.push_back({DisplayKey(name), static_cast<std::uint32_t>(text.size())});
        text += name + (n % 3 == 0 ? "\n" : "\r\n");
    }
    for (const std::string_view last : {"zzzzzzzzzz\n", "zzzzzzzzzz\n"}) { // alike up to the text's end
        entries.push_back({DisplayKey(last.substr(0, 10)), static_cast<std::uint32_t>(text.size())});
        text += last;
    }
    std::vector<DisplayEntry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [&text](const DisplayEntry& a, const DisplayEntry& b) {
        return CompareForDisplay(EntryAt(text, a.start), EntryAt(text, b.start)) < 0;
    });
    SortForDisplay(text, entries);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Copies: the members are packed, and a reference to them would be misaligned.
        const std::uint32_t start = entries[i].start, expected_start = expected[i].start;
        const std::uint64_t key = entries[i].key, expected_key = expected[i].key;
        ASSERT_EQ(start, expected_start) << "row " << i << ": " << EntryAt(text, start);
        ASSERT_EQ(key, expected_key) << "row " << i;
    }
}

} // namespace
} // namespace vantorel
