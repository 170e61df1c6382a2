// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_layout.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

namespace vantorel {
namespace {

// Fixed metrics, so every position is exact: characters are 10 px wide except 'i' (5),
// '.' (1), 'M' (17) and 'W' (250, wider than the page); text is 13 px high, 20 when it holds
// an 'H'. Records "x,y:text" for each draw and "|" for each new page.
class FakeSurface : public PrintSurface {
public:
    // By default a printed line holds 20 characters of 10 px and a page holds five lines of plain
    // text.
    explicit FakeSurface(int page_height = 100, int page_width = 200)
        : page_height_(page_height), page_width_(page_width) {}

    // Static, so that tests can measure text themselves without a surface. The width of a text is
    // the sum of its characters' widths, so splitting a run never changes the total.
    static int Width(std::string_view text) {
        int width = 0;
        for (const char c : text) {
            width += c == 'i' ? 5 : c == '.' ? 1 : c == 'M' ? 17 : c == 'W' ? 250 : 10;
        }
        return width;
    }
    int TextWidth(std::string_view text) override { return Width(text); }
    int TextHeight(std::string_view text) override { return text.find('H') != text.npos ? 20 : 13; }
    int FontHeight() override { return 13; }
    int AverageCharWidth() override { return 10; }
    int PageWidth() override { return page_width_; }
    int PageHeight() override { return page_height_; }
    // Each draw is kept twice: in `log` for comparing a whole printout as one string, and in
    // `draws` for tests that check positions and texts one by one.
    void DrawText(int x, int y, std::string_view text) override {
        Record(std::to_string(x) + "," + std::to_string(y) + ":" + std::string(text));
        draws.push_back({x, y, std::string(text)});
    }
    void NewPage() override {
        Record("|");
        if (++new_pages > 1000) {
            throw std::runtime_error("the printout runs on without printing"); // a stalled layout
        }
    }

    struct Draw {
        int x, y;
        std::string text;
    };
    std::string log;
    std::vector<Draw> draws;
    int new_pages = 0;

private:
    void Record(const std::string& event) { log += (log.empty() ? "" : " ") + event; }
    int page_height_;
    int page_width_;
};

// Lines that may change between two lines, as a text area edited while printing does.
class FakeSource : public PrintLineSource {
public:
    // Inside the initialiser, `lines` in the parentheses is the parameter, which is moved into the
    // member of the same name.
    explicit FakeSource(std::vector<std::string> lines) : lines(std::move(lines)) {}

    std::size_t LineCount() override { return lines.size(); }
    std::optional<std::string> Line(std::size_t index) override {
        // Set before the range check, so an index past the end still moves on and the next
        // callback gets the right number.
        next_ = index + 1;
        return index < lines.size() ? std::optional(lines[index]) : std::nullopt;
    }
    void BetweenLines() override {
        // Calling an empty `std::function` throws, and most tests set no callback.
        if (between) {
            between(*this, next_);
        }
    }

    // Public so that a callback can replace the lines in the middle of a printout.
    std::vector<std::string> lines;
    // Runs before line `next` is read.
    std::function<void(FakeSource&, std::size_t next)> between;

private:
    std::size_t next_ = 0;
};

struct LayoutCase {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
    int page_height = 100;
    int page_width = 200;
};

void ExpectLayouts(const std::vector<LayoutCase>& cases) {
    for (const auto& c : cases) {
        FakeSource source(c.lines);
        FakeSurface surface(c.page_height, c.page_width);
        const int pages = PrintLines(source, surface);
        EXPECT_EQ(surface.log, c.expected) << c.name;
        // The first page needs no `NewPage` call, so the page count is one more than the calls; a
        // printout without lines still counts as one page.
        EXPECT_EQ(pages, surface.new_pages + 1) << c.name;
    }
}

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

TEST(PrintLines, AdvancesByTextHeightPlusTwoOrByTheFontHeight) {
    // Text advances by its height plus 2 (13 + 2 = 15, or 20 + 2 = 22 with an H), an empty line by
    // the font height of 13 alone. So in "A", "", "B" the B lands at 15 + 13 = 28. A line of tabs
    // advances like an empty one.
    ExpectLayouts({
        {"text lines", {"A", "B"}, "0,0:A 0,15:B"},
        {"an empty line", {"A", "", "B"}, "0,0:A 0,28:B"},
        {"an empty first line", {"", "A"}, "0,13:A"},
        {"tall text", {"AH", "B"}, "0,0:AH 0,22:B"},
        {"the tallest run of the printed line", {"H\tA", "B"}, "0,0:H 80,0:A 0,22:B"},
        {"a line of tabs holds no text", {"\t", "A"}, "0,13:A"},
        {"bytes above 127 are drawn as they are", {"\xA9\xFF", "\xB4"}, "0,0:\xA9\xFF 0,15:\xB4"},
        {"no lines", {}, ""},
    });
}

TEST(PrintLines, BreaksBeforeTheFirstCharacterCrossingTheRightEdge) {
    // The limit is inclusive: 19 A's and two i's make 190 + 10 = 200 px and fit, and the third i
    // breaks. After a tab to 80 there is room for 120 px, or 12 A's, and the rest starts at the
    // left edge. A glyph too wide for the page must still be drawn on a line of its own, or the
    // layout would never get past it.
    ExpectLayouts({
        {"exactly the width fits", {Repeat('A', 20)}, "0,0:" + Repeat('A', 20)},
        {"one more breaks", {Repeat('A', 21)}, "0,0:" + Repeat('A', 20) + " 0,15:A"},
        {"narrow characters", {Repeat('i', 41)}, "0,0:" + Repeat('i', 40) + " 0,15:i"},
        {"mixed widths", {Repeat('A', 19) + "iii"}, "0,0:" + Repeat('A', 19) + "ii 0,15:i"},
        {"a glyph wider than the page prints alone", {"W", "A"}, "0,0:W 0,15:A"},
        {"wide glyphs one per printed line", {"AWWB"}, "0,0:A 0,15:W 0,30:W 0,45:B"},
        {"the rest of a run after a tab", {"\t" + Repeat('A', 14)}, "80,0:" + Repeat('A', 12) + " 0,15:AA"},
        {"a wide glyph after a tab", {"\tW"}, "0,13:W"},
    });
}

TEST(PrintLines, TabsMoveToTheNextStopMoreThanOnePixelAway) {
    // Stops lie 80 px apart here. Seven A's and eight dots end at 78, two pixels short, so the tab
    // goes to 80; a ninth dot ends at 79 and the tab goes on to 160. A stop beyond the right edge
    // starts a new printed line and is used up by that: after 17 A's the next stop would be 240,
    // past 200, so B is drawn at x = 0.
    ExpectLayouts({
        {"from the left edge", {"\tA"}, "80,0:A"},
        {"after text", {"A\tB"}, "0,0:A 80,0:B"},
        {"two pixels short of a stop", {"AAAAAAA........\tB"}, "0,0:AAAAAAA........ 80,0:B"},
        {"one pixel short of a stop", {"AAAAAAA.........\tB"}, "0,0:AAAAAAA......... 160,0:B"},
        {"on a stop", {"AAAAAAAA\tB"}, "0,0:AAAAAAAA 160,0:B"},
        {"two tabs", {"\t\tA"}, "160,0:A"},
        {"past the right edge after text", {Repeat('A', 17) + "\tB"}, "0,0:" + Repeat('A', 17) + " 0,15:B"},
        {"past the right edge with only tabs", {"\t\t\tA"}, "0,13:A"},
        {"a stop on the right edge is not past it", {"\t", "A"}, "0,13:A", 100, 80},
    });

    // Runs of 1 px characters of every length up to the second stop: the run is measured whole
    // however its width was searched for.
    for (std::size_t n = 1; n < 159; ++n) {
        FakeSource source({Repeat('.', n) + "\tB"});
        FakeSurface surface;
        PrintLines(source, surface);
        // Must be an ASSERT, since the next line reads the second draw.
        ASSERT_EQ(surface.draws.size(), 2u);
        EXPECT_EQ(surface.draws[1].x, n < 79 ? 80 : 160) << n << " characters";
    }
}

TEST(PrintLines, LineFeedCarriageReturnAndFormFeedMoveThePenOnly) {
    // A CR takes no width but splits the run, so B is a draw of its own at x = 10. A form feed
    // starts a page at once, and what follows it in the line goes to the top. With nothing after
    // it, the line still advances by 13 as an empty one, so the next line's B is at 13 and not at
    // 0.
    ExpectLayouts({
        {"LF starts a printed line", {"A\nB"}, "0,0:A 0,15:B"},
        {"LF LF leaves an empty one", {"A\n\nB"}, "0,0:A 0,28:B"},
        {"LF first", {"\nA"}, "0,13:A"},
        {"CR moves nothing", {"A\rB", "C"}, "0,0:A 10,0:B 0,15:C"},
        {"a line of a CR is empty", {"\r", "A"}, "0,13:A"},
        {"form feed inside a line", {"A", "B\fC"}, "0,0:A 0,15:B | 0,0:C"},
        {"form feed at the start", {"\fA"}, "| 0,0:A"},
        {"a line of a form feed", {"A", "\f", "B"}, "0,0:A | 0,13:B"},
    });
}

TEST(PrintLines, EndsThePageWhenTheNextLineWouldStartTooLow) {
    const std::vector<std::string> six = {"A", "B", "C", "D", "E", "F"};
    const std::vector<std::string> seven_empty_then_a = {"", "", "", "", "", "", "", "A"};
    // After text, the page ends unless two more advances of that line fit below the new position.
    // After D at 45 the next line starts at 60, and 60 + 2 * 15 = 90 fits a page of 90 but not one
    // of 89. With H the advance is 22: 67 + 44 = 111 is past 100. After an empty line the page
    // ends only if the next start lies below the bottom: 91 is allowed at 91, not at 90. The check
    // also runs after the last line, which can leave an empty page.
    ExpectLayouts({
        {"two advances of room left", six, "0,0:A 0,15:B 0,30:C 0,45:D 0,60:E | 0,0:F", 90},
        {"one pixel less", six, "0,0:A 0,15:B 0,30:C 0,45:D | 0,0:E 0,15:F", 89},
        {"the ending line's own advance", {"A", "B", "C", "H", "D"}, "0,0:A 0,15:B 0,30:C 0,45:H | 0,0:D"},
        {"after empty lines, down to the bottom", seven_empty_then_a, "0,91:A |", 91},
        {"after empty lines, not below it", seven_empty_then_a, "| 0,0:A", 90},
        {"a broken line goes on to the next page",
         {Repeat('A', 60)},
         "0,0:" + Repeat('A', 20) + " 0,15:" + Repeat('A', 20) + " | 0,0:" + Repeat('A', 20),
         50},
        {"so do printed lines after LF", {"A\nB\nC"}, "0,0:A 0,15:B | 0,0:C", 50},
        {"a last line near the bottom leaves an empty page",
         {"A", "B", "C", "D", "E"},
         "0,0:A 0,15:B 0,30:C 0,45:D 0,60:E |"},
        {"a last line with room below leaves none", {"A", "B", "C", "D"}, "0,0:A 0,15:B 0,30:C 0,45:D"},
    });
}

TEST(PrintLines, EveryBreakTakesTheLongestPrefixThatFits) {
    // Runs of mixed widths, narrower and wider than the average, so the search for the break
    // point has to move both ways from its guess.
    std::mt19937 random(4);
    // No tabs, breaks or form feeds, so each draw is one printed line and only the page width can
    // end it. The W's force the case of a glyph wider than the page.
    const std::string_view alphabet = "AAAAii..MMMW";
    for (int round = 0; round < 300; ++round) {
        std::string line(std::uniform_int_distribution<std::size_t>(1, 400)(random), ' ');
        for (char& c : line) {
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        }
        FakeSource source({line});
        // Far taller than 400 printed lines of 15 px need, so page ends play no part.
        FakeSurface surface(100000);
        PrintLines(source, surface);

        std::string printed;
        const auto& draws = surface.draws;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            ASSERT_EQ(draws[i].x, 0) << line;
            // A piece may exceed the page only when it is a single glyph, which cannot be cut
            // further.
            ASSERT_TRUE(FakeSurface::Width(draws[i].text) <= 200 || draws[i].text.size() == 1) << line;
            if (i + 1 < draws.size()) {
                // Proves that the break came no earlier than needed: the first character of the
                // next piece would not have fitted.
                ASSERT_GT(FakeSurface::Width(draws[i].text + draws[i + 1].text[0]), 200) << line;
            }
            printed += draws[i].text;
        }
        // Together the pieces give back the line, so no character was lost or drawn twice at a
        // break.
        ASSERT_EQ(printed, line);
    }
}

TEST(PrintLines, PrintsTheFirst4096CharactersOfALongLineOverAsManyLinesAsTheyNeed) {
    std::string digits;
    for (int i = 0; i < 5000; ++i) {
        // Changing digits make a skipped or repeated stretch show up in the joined text, which a
        // row of equal characters would hide.
        digits += static_cast<char>('0' + i % 10);
    }
    FakeSource source({digits, "Z"});
    FakeSurface surface;
    const int pages = PrintLines(source, surface);

    // 4096 characters of 10 px, 20 to a 200 px printed line: 204 full ones and 16 left over.
    ASSERT_EQ(surface.draws.size(), 206u);
    std::string printed;
    for (std::size_t i = 0; i < 205; ++i) {
        const auto& draw = surface.draws[i];
        EXPECT_EQ(draw.x, 0) << i;
        EXPECT_EQ(draw.y, static_cast<int>(i % 5) * 15) << i; // five printed lines to a page
        EXPECT_EQ(draw.text.size(), i < 204 ? 20u : 16u) << i;
        printed += draw.text;
    }
    EXPECT_EQ(printed, digits.substr(0, 4096));
    EXPECT_EQ(surface.draws.back().text, "Z");
    EXPECT_EQ(surface.draws.back().y, 0);
    EXPECT_EQ(pages, 42);
    EXPECT_EQ(surface.new_pages, 41);
}

TEST(PrintLines, TakesTheCountOnceAndReadsEachLineJustBeforeDrawingIt) {
    FakeSource edited({"A", "B", "C"});
    edited.between = [](FakeSource& source, std::size_t next) {
        if (next == 1) {
            source.lines = {"A", "X", "C", "D", "E"};
        }
    };
    FakeSurface surface;
    PrintLines(edited, surface);
    EXPECT_EQ(surface.log, "0,0:A 0,15:X 0,30:C");

    // Line 1 is gone when it is read and back by the time line 2 is.
    FakeSource shrunk({"A", "B", "C"});
    // A line that no longer exists when it is read advances like an empty one and does not end the
    // printout: C lands at 15 + 13 = 28.
    shrunk.between = [](FakeSource& source, std::size_t next) {
        source.lines = next == 1 ? std::vector<std::string>{"A"} : std::vector<std::string>{"A", "B", "C"};
    };
    FakeSurface shrunk_surface;
    PrintLines(shrunk, shrunk_surface);
    EXPECT_EQ(shrunk_surface.log, "0,0:A 0,28:C");
}

// The lines a text area holding `text` gives the printout: cut at each CR LF, with no line after
// a final break.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // An empty text never enters the loop, and after a final break `start` equals the size, so
    // neither adds a line.
    while (start < text.size()) {
        // Without a further break `find` gives `npos`, which is cut down to the end of the text;
        // `start` then moves past the size and the loop ends.
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(CountPages, CountsThePagesThePrintoutOfTheSameLinesHasAndDrawsNothing) {
    const std::string tall_page = Repeat('A', 20) + "\r\n";
    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += "line " + std::to_string(i) + "\r\n";
    }
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"one line", "A"},
        {"a final break adds no line", "A\r\n"},
        {"a final empty line", "A\r\n\r\n"},
        {"only breaks", "\r\n\r\n\r\n"},
        {"lone LF and CR stay inside a line", "A\nB\rC\r\nD"},
        {"form feeds", "A\f\fB\r\n\f\r\nC"},
        {"tabs and wide glyphs", "\tW\tA\r\nAWWB\r\n" + Repeat('A', 17) + "\tB"},
        {"a line past 4096 characters", Repeat('A', 5000) + "\r\nZ"},
        {"empty lines down to the bottom", "\r\n\r\n\r\n\r\n\r\n\r\n\r\nA"},
        {"a last line near the bottom", "A\r\nB\r\nC\r\nD\r\nE\r\n"},
        {"many pages", many + tall_page + tall_page},
    };
    for (const auto& [name, text] : texts) {
        // Names the text in the message of any check that fails in this round.
        SCOPED_TRACE(name);
        FakeSource source(CrLfLines(text));
        FakeSurface printed;
        const int pages = PrintLines(source, printed);
        FakeSurface counted;
        std::size_t between = 0;
        EXPECT_EQ(CountPages(text, counted, [&between] { ++between; }), pages);
        // The surface logs draws and page starts alike, so an empty log proves that counting only
        // measured and called neither.
        EXPECT_EQ(counted.log, "");
        // The callback runs between lines, so n lines give n - 1 calls. The `max` keeps the
        // unsigned subtraction from wrapping round when there are none.
        EXPECT_EQ(between, std::max<std::size_t>(source.lines.size(), 1) - 1);
    }

    // Random texts of every kind of line, on pages of a few printed lines.
    std::mt19937 random(11);
    // Pieces are joined at random, so a lone "\r" followed by "\n" makes a CR LF that cuts a line.
    // Thirty M's are 510 px wide and have to be broken.
    const std::vector<std::string> pieces = {"A",  "iii", "W",    "H",        "\t",           "\n",
                                             "\r", "\f",  "\r\n", "\r\n\r\n", Repeat('M', 30)};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n) {
            text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        }
        // `CrLfLines` cuts the text for the printout, while `CountPages` gets it whole and has to
        // cut it the same way.
        FakeSource source(CrLfLines(text));
        FakeSurface printed(60);
        const int pages = PrintLines(source, printed);
        FakeSurface counted(60);
        ASSERT_EQ(CountPages(text, counted), pages) << text;
    }
}

} // namespace
} // namespace vantorel
