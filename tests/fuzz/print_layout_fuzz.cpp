// SPDX-License-Identifier: GPL-3.0-or-later
// The page layout on a surface whose metrics come from the input: the job ends, every drawable
// character of the cut lines is drawn once and in order, nothing is drawn past the printable
// area (but a lone glyph wider than the page), and each break takes the longest piece that fits.
#include "fuzz_check.h"
#include "print_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vantorel;

namespace {

bool IsControl(char c) {
    return c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

struct Draw {
    int page, x, y;
    std::string text;
};

// Each byte has a fixed width and height from the input's tables, so a run's width is the sum
// of its characters' (a prefix is never wider than the whole) and its height their tallest.
class TestSurface : public PrintSurface {
public:
    explicit TestSurface(FuzzedDataProvider& in) {
        page_width_ = in.ConsumeIntegralInRange(1, 2000);
        page_height_ = in.ConsumeIntegralInRange(1, 2000);
        font_height_ = in.ConsumeIntegralInRange(1, 64);
        average_ = in.ConsumeIntegralInRange(1, 64);
        for (int& w : widths_) {
            w = in.ConsumeIntegralInRange(0, 300);
        }
        for (int& h : heights_) {
            h = in.ConsumeIntegralInRange(1, 64);
        }
    }

    int Width(std::string_view text) const {
        int width = 0;
        for (const char c : text) {
            width += widths_[static_cast<unsigned char>(c) % widths_.size()];
        }
        return width;
    }

    int TextWidth(std::string_view text) override { return Width(text); }
    int TextHeight(std::string_view text) override {
        int height = 0;
        for (const char c : text) {
            height = std::max(height, heights_[static_cast<unsigned char>(c) % heights_.size()]);
        }
        return height;
    }
    int FontHeight() override { return font_height_; }
    int AverageCharWidth() override { return average_; }
    int PageWidth() override { return page_width_; }
    int PageHeight() override { return page_height_; }
    void DrawText(int x, int y, std::string_view text) override {
        draws.push_back({new_pages, x, y, std::string(text)});
    }
    void NewPage() override {
        // Every page ends at a form feed or at the end of a printed line, and a printed line
        // ends at a tab, an LF, a line's end or a break inside a run: never more often.
        Check(++new_pages <= page_limit, "the job runs on without printing");
    }

    std::vector<Draw> draws;
    int new_pages = 0;
    long page_limit = 0;

private:
    int page_width_, page_height_, font_height_, average_;
    std::array<int, 16> widths_{};
    std::array<int, 4> heights_{};
};

// Lines as a text area hands them out; with `kept` set, the lines from that index on have gone
// (the text was edited while printing) and print as empty lines.
class TestSource : public PrintLineSource {
public:
    explicit TestSource(FuzzedDataProvider& in) {
        if (in.ConsumeBool()) {
            kept = in.ConsumeIntegral<std::uint8_t>();
        }
        while (in.remaining_bytes() > 0) {
            lines.push_back(in.ConsumeRandomLengthString(3 * kPrintLineLimit));
        }
    }
    std::size_t LineCount() override { return lines.size(); }
    std::optional<std::string> Line(std::size_t index) override {
        if (kept && index >= *kept) {
            return std::nullopt;
        }
        return lines.at(index);
    }

    std::vector<std::string> lines;
    std::optional<std::size_t> kept;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    TestSurface surface(in);
    TestSource source(in);

    // What should be drawn: the drawable characters of each present line's first
    // kPrintLineLimit bytes, each tagged with the run (text between control characters) it is in.
    std::string expected;
    std::vector<long> run_of;
    long run = 0;
    long form_feeds = 0;
    long line_ends = 0; // every place a printed line may end
    for (std::size_t i = 0; i < source.lines.size(); ++i) {
        if (!source.kept || i < *source.kept) {
            for (const char c : std::string_view(source.lines[i]).substr(0, kPrintLineLimit)) {
                if (IsControl(c)) {
                    ++run;
                    form_feeds += c == '\f';
                    line_ends += c != '\r';
                } else {
                    expected += c;
                    run_of.push_back(run);
                    ++line_ends; // a break before this character
                }
            }
        }
        ++run;
        ++line_ends;
    }
    surface.page_limit = form_feeds + line_ends;

    const int pages = PrintLines(source, surface);
    Check(pages == surface.new_pages + 1, "the page count is one more than the new pages");
    Check(surface.new_pages >= form_feeds, "each form feed ends a page");

    std::string drawn;
    const int width = surface.PageWidth();
    const int height = surface.PageHeight();
    for (std::size_t k = 0; k < surface.draws.size(); ++k) {
        const Draw& d = surface.draws[k];
        Check(!d.text.empty(), "no empty draw");
        Check(expected.compare(drawn.size(), d.text.size(), d.text) == 0,
              "every drawable character is drawn exactly once, in order");
        Check(std::none_of(d.text.begin(), d.text.end(), IsControl),
              "tab, CR, LF and form feed are never drawn");
        Check(d.x >= 0 && d.y >= 0 && d.y <= height, "text starts inside the printable area");
        Check(d.x + surface.Width(d.text) <= width || (d.x == 0 && d.text.size() == 1),
              "text ends inside the printable area, but a lone glyph wider than the page");
        if (k > 0) {
            const Draw& before = surface.draws[k - 1];
            const int before_end = before.x + surface.Width(before.text);
            Check(d.page > before.page || d.y > before.y || (d.y == before.y && d.x >= before_end),
                  "draws go down the page, left to right, without overlapping");
            // Two pieces of one run: broken only because the next character did not fit.
            const std::size_t at = drawn.size();
            if (at < run_of.size() && run_of[at] == run_of[at - 1]) {
                Check(d.x == 0 && before_end + surface.Width(d.text.substr(0, 1)) > width,
                      "a run is broken before the first character that crosses the right edge");
            }
        }
        drawn += d.text;
    }
    Check(drawn == expected, "every drawable character is drawn exactly once, in order");
    return 0;
}
