// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_layout.h"

#include "line_text.h"

#include <algorithm>
#include <utility>

namespace vantorel {

namespace {

// Lays text out on pages by moving a pen over a surface. PrintLine cuts a line into runs and
// control characters, PrintRun wraps each run at the page width, and EndPrintedLine and EndPage
// move the pen down and on to new pages. PrintLines draws this way, while CountPages sends the
// same layout to a surface that only measures, so both break lines and pages by the same rules.
bool IsControl(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The pen on the current page and what the current printed line holds.
class Layout {
public:
    // The average width is held at 1 or more because Tab and FittingPrefix divide by values made
    // from it. tab_ is computed from average_, so average_ must stay declared before it.
    explicit Layout(PrintSurface& surface)
        : surface_(surface), width_(surface.PageWidth()), height_(surface.PageHeight()),
          font_height_(surface.FontHeight()), average_(std::max(surface.AverageCharWidth(), 1)),
          tab_(8 * average_) {}

    // The closing EndPrintedLine runs for an empty line too, which so takes up one font height. A
    // CR moves nothing.
    void PrintLine(std::string_view line) {
        std::size_t pos = 0;
        while (pos < line.size()) {
            switch (line[pos]) {
            case '\t':
                Tab();
                ++pos;
                break;
            case '\n':
                EndPrintedLine();
                ++pos;
                break;
            case '\r':
                ++pos;
                break;
            case '\f':
                EndPage();
                ++pos;
                break;
            default: {
                std::size_t end = pos + 1;
                while (end < line.size() && !IsControl(line[end])) {
                    ++end;
                }
                PrintRun(line.substr(pos, end - pos));
                pos = end;
            }
            }
        }
        EndPrintedLine();
    }

    int pages() const { return pages_; }

private:
    void Tab() {
        // With tabs 80 wide, x 78 goes to 80, but x 79 goes to 160.
        const int stop = (x_ + 1) / tab_ * tab_ + tab_; // first stop more than 1 px to the right
        // A tab with no stop left on the page is used up by the wrap: the text after it starts at
        // x 0.
        if (stop > width_) {
            EndPrintedLine();
        } else {
            x_ = stop;
        }
    }

    void PrintRun(std::string_view run) {
        while (!run.empty()) {
            auto [count, width] = FittingPrefix(run, width_ - x_);
            // At x 0 a wrap would give no more room, so without this forced glyph the loop would
            // never end. Further right, a count of 0 just wraps and tries again.
            if (count == 0 && x_ == 0) {
                count = 1; // a glyph wider than the page still prints, alone
                width = surface_.TextWidth(run.substr(0, 1));
            }
            if (count > 0) {
                const std::string_view piece = run.substr(0, count);
                surface_.DrawText(x_, y_, piece);
                const int height = surface_.TextHeight(piece);
                // tallest_ still holds an earlier line's value until something is drawn on this
                // one, so the first piece replaces it.
                tallest_ = drawn_ ? std::max(tallest_, height) : height;
                drawn_ = true;
                x_ += width;
                run.remove_prefix(count);
            }
            // Only a leftover wraps; after the last piece the pen stays, so that a following tab
            // or run goes on along the same line.
            if (!run.empty()) {
                EndPrintedLine();
            }
        }
    }

    // The longest prefix of `run` no wider than `room`, and its width. Measures the whole run
    // when it may fit; otherwise gallops from a guess by the average width, then halves.
    std::pair<std::size_t, int> FittingPrefix(std::string_view run, int room) {
        // Holds the latest measure, even of a prefix that was too wide, so lo_width keeps the
        // width that belongs to lo. The search relies on a longer prefix never being narrower.
        int width = 0;
        const auto fits = [&](std::size_t count) {
            width = surface_.TextWidth(run.substr(0, count));
            return width <= room;
        };
        const std::size_t guess = room > 0 ? static_cast<std::size_t>(room / average_) : 0;
        std::size_t lo = 0; // known to fit
        int lo_width = 0;
        std::size_t hi = run.size() + 1; // known not to fit
        if (run.size() <= 2 * guess + 1) {
            if (fits(run.size())) {
                return {run.size(), width};
            }
            hi = run.size();
        }
        // The clamp needs at least one count strictly between lo and hi.
        if (hi - lo >= 2) {
            const std::size_t probe = std::clamp(guess, lo + 1, hi - 1);
            if (fits(probe)) {
                lo = probe;
                lo_width = width;
                // With a guess of 10 and 13 of 30 characters fitting, this tries 11, 13 and 17,
                // leaving lo 13 and hi 17; the halving then rejects 15 and 14.
                for (std::size_t step = 1; lo + step < hi; step *= 2) {
                    if (!fits(lo + step)) {
                        hi = lo + step;
                        break;
                    }
                    lo += step;
                    lo_width = width;
                }
            } else {
                hi = probe;
                // Steps down from the failed probe in the same doubling way, stopping before it
                // would measure an empty prefix.
                for (std::size_t step = 1; hi - lo > step; step *= 2) {
                    if (fits(hi - step)) {
                        lo = hi - step;
                        lo_width = width;
                        break;
                    }
                    hi -= step;
                }
            }
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (fits(mid)) {
                lo = mid;
                lo_width = width;
            } else {
                hi = mid;
            }
        }
        return {lo, lo_width};
    }

    // Moves to the next printed line, ending the page when that line would start too low.
    void EndPrintedLine() {
        const int advance = drawn_ ? tallest_ + 2 : font_height_;
        y_ += advance;
        x_ = 0;
        // After a drawn line the page must still have room for two lines of that height. With an
        // advance of 20 on a page 100 high, y 60 stays and y 80 ends the page. A blank line ends
        // it only once the pen is past the bottom. drawn_ is cleared only after both uses here.
        const bool too_low = drawn_ ? height_ - y_ < 2 * advance : y_ > height_;
        drawn_ = false;
        if (too_low) {
            EndPage();
        }
    }

    // pages_ starts at 1 for the page already open, so each call here adds the one it begins.
    void EndPage() {
        surface_.NewPage();
        ++pages_;
        x_ = 0;
        y_ = 0;
        drawn_ = false;
    }

    PrintSurface& surface_;
    const int width_;
    const int height_;
    const int font_height_;
    const int average_;
    const int tab_;
    int x_ = 0;
    int y_ = 0;
    bool drawn_ = false; // anything drawn on the current printed line
    int tallest_ = 0;    // the tallest run drawn on it
    int pages_ = 1;
};

// A surface's measures without its drawing, for counting pages.
class MeasureOnly final : public PrintSurface {
public:
    explicit MeasureOnly(PrintSurface& surface) : surface_(surface) {}

    int TextWidth(std::string_view text) override { return surface_.TextWidth(text); }
    int TextHeight(std::string_view text) override { return surface_.TextHeight(text); }
    int FontHeight() override { return surface_.FontHeight(); }
    int AverageCharWidth() override { return surface_.AverageCharWidth(); }
    int PageWidth() override { return surface_.PageWidth(); }
    int PageHeight() override { return surface_.PageHeight(); }
    // Dropping the drawing and the page changes loses nothing for a count, since Layout keeps the
    // pen and the number of pages itself.
    void DrawText(int, int, std::string_view) override {}
    void NewPage() override {}

private:
    PrintSurface& surface_;
};

} // namespace

int PrintLines(PrintLineSource& source, PrintSurface& surface) {
    Layout layout(surface);
    const std::size_t count = source.LineCount();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            source.BetweenLines();
        }
        const std::optional<std::string> line = source.Line(i);
        // A line the source does not give prints as an empty one and still moves the pen down. The
        // view points into `line`, which lives until the end of this pass.
        layout.PrintLine(line ? std::string_view(*line).substr(0, kPrintLineLimit) : std::string_view());
    }
    return layout.pages();
}

int CountPages(std::string_view text, PrintSurface& surface, const std::function<void()>& between_lines) {
    MeasureOnly measured(surface);
    Layout layout(measured);
    const std::size_t count = LineCount(text);
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Calling an empty std::function would throw, so callers may pass none.
        if (i > 0 && between_lines) {
            between_lines();
        }
        // The last line may have no break: find then gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        layout.PrintLine(text.substr(start, std::min(end - start, kPrintLineLimit)));
        // This may pass the end of the text after the last line, but the loop stops before using
        // it, as LineCount leaves out an empty last piece.
        start = end + 2;
    }
    return layout.pages();
}

} // namespace vantorel
