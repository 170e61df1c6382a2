// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_text.h"

#include <gtest/gtest.h>
#include <random>

namespace vantorel {
namespace {

struct NormalizeCase {
    const char* name;
    // A view with an explicit length can carry NUL bytes; the literals it points to live as long
    // as the program.
    std::string_view input;
    std::string_view expected;
};

TEST(NormalizeLineBreaks, TurnsEveryBreakIntoCrLf) {
    // Only CR followed by LF is one break. LF followed by CR is two, which puts an empty line
    // between D and E, and in CR CR LF the first CR stands alone before a pair.
    const NormalizeCase cases[] = {
        {"mixed breaks", "A\rB\nC\r\nD\n\rE", "A\r\nB\r\nC\r\nD\r\n\r\nE"},
        {"empty", "", ""},
        {"already CR LF", "A\r\nB\r\n", "A\r\nB\r\n"},
        {"lone CR at end", "A\r", "A\r\n"},
        {"lone LF at start", "\nA", "\r\nA"},
        {"CR CR LF", "\r\r\n", "\r\n\r\n"},
        {"LF LF", "\n\n", "\r\n\r\n"},
        {"NUL and high bytes kept", std::string_view("\0\xA0\xFF\n", 4),
         std::string_view("\0\xA0\xFF\r\n", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeLineBreaks(c.input), c.expected) << c.name;
    }
}

TEST(NormalizeLineBreaks, LongTextsCrossTheFastScanCorrectly) {
    // Breaks at every offset within and across 16-byte blocks.
    std::string input, expected;
    // Run lengths repeat after 19 rounds and breaks after 3, so 100 rounds go through all 57
    // combinations. The order of the breaks matters when a run is empty: a lone CR is followed by
    // a CR LF, as in rounds 37 and 38, giving two breaks. If a lone LF came next instead, the two
    // would merge into one and `expected` would be too long.
    for (int i = 0; i < 100; ++i) {
        input += std::string(static_cast<std::size_t>(i % 19), 'x') + (i % 3 == 0   ? "\n"
                                                                       : i % 3 == 1 ? "\r"
                                                                                    : "\r\n");
        expected += std::string(static_cast<std::size_t>(i % 19), 'x') + "\r\n";
    }
    EXPECT_EQ(NormalizeLineBreaks(input), expected);
}

// The rule written the plainest way, to hold the fast versions to.
std::string NormalizeByteByByte(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // The LF of a pair is skipped here, or the next round would write a second break for
            // it. The length is tested first because a CR may be the last byte.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(NormalizeLineBreaks, AgreesWithTheRuleOnLargeMixedTexts) {
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 4097u, 70000u, 300000u}) {
        for (const int breaks_per_hundred : {0, 3, 50}) {
            std::string text(size, 'x');
            for (char& c : text) {
                const int roll = static_cast<int>(random() % 100);
                // The literal has three CRs and three LFs, and the index stays below 6, so its
                // closing NUL is never picked. The other bytes are drawn from all 256 values and
                // may be breaks or NULs too, even at 0 per hundred.
                c = roll < breaks_per_hundred ? "\r\n\r\n\n\r"[random() % 6]
                                              : static_cast<char>(random() % 256);
            }
            const std::string expected = NormalizeByteByByte(text);
            ASSERT_EQ(NormalizeLineBreaks(text), expected) << size << " bytes, " << breaks_per_hundred << "%";
            std::size_t pairs = 0;
            for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                pairs += text[i] == '\r' && text[i + 1] == '\n';
            }
            // n pairs cut a text into n + 1 pieces, and an empty piece after a final pair is not
            // counted. "A\r\nB\r\n" has 2 pairs, so 2 + 1 - 1 = 2 lines. Lone CRs and LFs add
            // nothing.
            const std::size_t lines = text.empty() ? 0 : pairs + 1 - (text.ends_with("\r\n") ? 1 : 0);
            ASSERT_EQ(LineCount(text), lines) << size << " bytes";
        }
    }
}

struct SplitCase {
    const char* name;
    std::string_view input;
    std::vector<std::string> expected;
};

TEST(SplitLines, CutsAtEveryKindOfBreakAndStopsAtNul) {
    // A NUL right after a break adds no empty entry, as no byte was taken since that break:
    // "A\r\n\0B\r\n" gives just "A".
    const SplitCase cases[] = {
        {"mixed breaks", "A\r\nB\n\nC\rD\n\rE", {"A", "B", "", "C", "D", "", "E"}},
        {"final break adds no entry", "A\r\n", {"A"}},
        {"break alone is one empty entry", "\r\n", {""}},
        {"empty text", "", {}},
        {"NUL ends the text", std::string_view("A\0B", 3), {"A"}},
        {"NUL after a break", std::string_view("A\r\n\0B\r\n", 7), {"A"}},
        {"NUL first", std::string_view("\0A", 2), {}},
        {"two empty lines", "A\r\n\r\nB", {"A", "", "B"}},
        {"no break", "only", {"only"}},
        {"lone CR at the end", "A\rB\r", {"A", "B"}},
        {"LF CR is two breaks", "A\n\rB", {"A", "", "B"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.input), c.expected) << c.name;
        // The count must match the split, including the empty entries and the stop at a NUL.
        EXPECT_EQ(CountEntries(c.input), c.expected.size()) << c.name;
    }
}

TEST(SplitLines, LongEntriesKeepEveryByte) {
    const std::string long_name(5000, 'n');
    EXPECT_EQ(SplitLines(long_name + "\r\n\xE9t\xE9\n"), (std::vector<std::string>{long_name, "\xE9t\xE9"}));
}

struct BreaksCase {
    const char* name;
    std::string text;
    // The three counts do not overlap: the CR and LF of a pair count once, under `crlf`.
    std::size_t crlf, lone_lf, lone_cr;
};

TEST(CountLineBreaks, CountsEachKindAsSplitLinesCutsThem) {
    std::string long_text; // past the vector steps, with pairs cut across their edges
    for (int i = 0; i < 300; ++i) {
        // Each round adds exactly one pair, one lone LF and one lone CR, also where the runs are
        // empty: "\r\n\n\r" is a pair, an LF and a CR, and a CR before the next round's "\r\n"
        // stays alone. Hence 300 of each.
        long_text += std::string(i % 17, 'x') + "\r\n" + std::string(i % 5, 'y') + "\n\r";
    }
    const BreaksCase cases[] = {
        {"empty", "", 0, 0, 0},
        {"each kind", "A\r\nB\nC\rD", 1, 1, 1},
        {"LF CR is two lone breaks", "\n\r", 0, 1, 1},
        {"CR CR LF", "\r\r\n", 1, 0, 1},
        {"NUL is no break", std::string("A\0\r\n", 4), 1, 0, 0},
        {"long mixed text", long_text, 300, 300, 300},
    };
    for (const auto& c : cases) {
        const LineBreaks breaks = CountLineBreaks(c.text);
        EXPECT_EQ(breaks.crlf, c.crlf) << c.name;
        EXPECT_EQ(breaks.lone_lf, c.lone_lf) << c.name;
        EXPECT_EQ(breaks.lone_cr, c.lone_cr) << c.name;
    }
}

TEST(ForEachLine, CutsLikeSplitLinesButReadsOnPastANul) {
    // `std::string(1, '\0')` is needed for the line holding just a NUL, as a string made from the
    // literal "\0" would be empty.
    const SplitCase cases[] = {
        {"NUL inside a line", std::string_view("A\0B\r\nC", 6), {std::string("A\0B", 3), "C"}},
        {"NUL first", std::string_view("\0\nA\r", 4), {std::string(1, '\0'), "A"}},
        {"mixed breaks", "A\r\nB\n\nC\rD\n\rE", {"A", "B", "", "C", "D", "", "E"}},
        {"final break adds no line", "A\r\n", {"A"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // The callback gets offsets, with `end` just past the line's last byte and the break left
        // out: "A\0B\r\nC" gives 0 to 3, then 5 to 6.
        ForEachLine(c.input, [&](std::size_t begin, std::size_t end) {
            lines.emplace_back(c.input.substr(begin, end - begin));
        });
        EXPECT_EQ(lines, c.expected) << c.name;
    }
}

struct AppendCase {
    const char* name;
    std::string_view text;
    std::string_view line;
    std::string_view expected;
};

TEST(AppendLine, AddsALastLineByTheThreeCases) {
    // After a CR LF, or in an empty text, the line is added with a break behind it; otherwise a
    // break goes before it and none after. Only CR LF counts as a final break, so "A\n" takes the
    // second way and becomes "A\n\r\nX".
    const AppendCase cases[] = {
        {"empty text", "", "X", "X\r\n"},
        {"text ending with a break", "A\r\n", "X", "A\r\nX\r\n"},
        {"text without a final break", "A", "X", "A\r\nX"},
        {"empty line only ends the last line", "A", "", "A\r\n"},
        {"empty line after a break", "A\r\n", "", "A\r\n\r\n"},
        {"empty line to empty text", "", "", "\r\n"},
        {"line holding breaks is kept", "A\r\n", "X\r\nY", "A\r\nX\r\nY\r\n"},
        {"lone LF at the end is not a break", "A\n", "X", "A\n\r\nX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppendLine(c.text, c.line), c.expected) << c.name;
    }
}

TEST(AppendLine, AppendingAfterAnEmptyLineStartsRightAfterTheBreak) {
    // The inner call only closes the line, giving "A\r\n"; the outer one then finds a final break
    // and leaves no empty line between A and X.
    EXPECT_EQ(AppendLine(AppendLine("A", ""), "X"), "A\r\nX\r\n");
}

TEST(LineCount, CountsCrLfPiecesLessAFinalEmptyOne) {
    // Lone CRs and LFs do not separate lines here, unlike in `SplitLines`: "A\nB" is one line.
    // "A\r\n\r\n" has three pieces, of which the empty last one is dropped, leaving 2.
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"", 0},           {"A", 1},    {"A\r\n", 1}, {"A\r\n\r\n", 2}, {"A\r\nB", 2},
        {"A\r\nB\r\n", 2}, {"\r\n", 1}, {"A\nB", 1},  {"A\rB\r", 1},
    };
    for (const auto& [text, count] : cases) {
        // `PrintToString` shows the breaks as escapes, so the failing case can be told from the
        // message.
        EXPECT_EQ(LineCount(text), count) << testing::PrintToString(std::string(text));
    }
}

} // namespace
} // namespace vantorel
