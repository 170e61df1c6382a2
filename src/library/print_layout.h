// SPDX-License-Identifier: GPL-3.0-or-later
// Page layout of a printed cheat: where each piece of each line goes, over a small drawing
// surface, so the rules hold the same for a real printer and a test surface.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Only the first this many characters of a line are printed.
inline constexpr std::size_t kPrintLineLimit = 4096;

// A page being printed. Positions and sizes are device pixels, measured from the top-left
// corner of the printable area. Texts are Windows-1252 bytes holding no tab, CR, LF or form
// feed. The four metrics are read once, when the job starts.
class PrintSurface {
public:
    virtual ~PrintSurface() = default;

    // Width of `text` drawn as one run. Prefixes of a run are measured to find line breaks,
    // so a prefix should never be wider than the whole.
    virtual int TextWidth(std::string_view text) = 0;
    // Height of the printed line `text` stands on.
    virtual int TextHeight(std::string_view text) = 0;
    // The font's character height (its size in device pixels): the advance of an empty line.
    virtual int FontHeight() = 0;
    // Tab stops lie every eight of these.
    virtual int AverageCharWidth() = 0;
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    // Draws `text` with its top-left corner at (x, y).
    virtual void DrawText(int x, int y, std::string_view text) = 0;
    // Ends the page; the next drawing goes on a fresh one.
    virtual void NewPage() = 0;
};

// The lines to print, normally a text area that stays editable while the job runs.
class PrintLineSource {
public:
    virtual ~PrintLineSource() = default;

    // Asked once, before the first line.
    virtual std::size_t LineCount() = 0;
    // Asked just before line `index` is laid out; nothing when the source no longer holds it,
    // which prints as an empty line.
    virtual std::optional<std::string> Line(std::size_t index) = 0;
    // Called between two lines: the place where pending user events may run.
    virtual void BetweenLines() {}
};

// Prints the source's lines, each cut to kPrintLineLimit characters and followed by a line
// break, and returns the number of pages (one more than the NewPage calls).
//
// A printed line is what the pen lays out between two returns to the left edge. Rules:
//  - A line that does not fit is broken before the first character whose right edge would pass
//    the page width, with the rest on the next printed line. A printed line whose pen is still
//    at the left edge always takes its next character, so a glyph wider than the page prints
//    alone rather than stalling the job.
//  - A tab moves the pen to the first multiple of 8 * AverageCharWidth lying more than one pixel
//    to its right; a stop past the page width ends the printed line instead (the tab's move is
//    spent: the next character starts at the left edge). LF ends the printed line, a form feed
//    ends the page (what follows starts at the top-left of the next), CR does nothing. None of
//    them is drawn.
//  - Every printed line has its own advance: the tallest TextHeight of the runs drawn on it
//    plus 2, or FontHeight when nothing was drawn on it (an empty line, or one holding only
//    tabs or CRs).
//  - The page-break test runs whenever a printed line ends, not only at the end of a line, so
//    a line broken over more printed lines than a page holds goes on to the next page instead of
//    running off the bottom. After an advance `a` to `y`, the page ends when PageHeight - y < 2a,
//    or, when nothing was drawn, when y > PageHeight. It runs after the last line too, so a
//    printout ending near the bottom ends with an empty page.
//
// Cost: each run of text between control characters is measured whole when it may fit (one
// TextWidth call per run for ordinary lines); a run that does not fit is searched for its break
// point from a guess of room / AverageCharWidth, growing or shrinking the step, then by halving,
// which takes a few calls of one printed line's length each. Each piece is drawn in one call.
int PrintLines(PrintLineSource& source, PrintSurface& surface);

// The number of pages PrintLines gives the lines of `text` (CR LF breaks, the lines LineCount
// counts) when none of them changes while it prints. `surface` is only measured: nothing is
// drawn on it and no page is started, so with a cheap TextWidth the count costs little beside
// the printout. `between_lines`, if given, is called between two lines, as BetweenLines is.
int CountPages(std::string_view text, PrintSurface& surface, const std::function<void()>& between_lines = {});

} // namespace vantorel
