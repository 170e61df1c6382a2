// SPDX-License-Identifier: GPL-3.0-or-later
// The one text model of every file and text area: 8-bit text with CR LF line breaks.
#pragma once

#include "byte_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// Turns every line break into CR LF: CR LF stays, a lone CR or a lone LF becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// The same, in `text` itself: a text that is CR LF throughout already is left as it is, not copied.
void NormalizeLineBreaksInPlace(std::string& text);

// Cuts a text into list entries: CR LF, a lone CR and a lone LF each end one entry, a break at
// the very end adds no empty entry, and nothing after a NUL is read.
std::vector<std::string> SplitLines(std::string_view text);

// Calls `each(begin, end)`, offsets into `text`, for every entry SplitLines gives, in order.
template <typename Each> void ForEachEntry(std::string_view text, Each each);

// Calls `each(begin, end)` for every line of `text` as ForEachEntry cuts them, but reads on past
// a NUL, which is a byte like any other here.
template <typename Each> void ForEachLine(std::string_view text, Each each);

// The line breaks of a text by kind, as SplitLines reads them.
struct LineBreaks {
    std::size_t crlf = 0, lone_lf = 0, lone_cr = 0;
    std::size_t total() const { return crlf + lone_lf + lone_cr; }
};
LineBreaks CountLineBreaks(std::string_view text);

// The number of entries SplitLines gives, counted without making them.
std::size_t CountEntries(std::string_view text);

// The entry that starts at `start`: up to the next CR, LF or NUL, or the end of the text.
std::string_view EntryAt(std::string_view text, std::size_t start);

// Adds `line` as a new last line: "" -> line CR LF; text ending CR LF -> text line CR LF;
// otherwise text CR LF line, with no break after it.
std::string AppendLine(std::string_view text, std::string_view line);

// The same, at the end of `text` itself: a long text takes many lines without being copied.
void AppendLineInPlace(std::string& text, std::string_view line);

// The number of CR LF pairs plus one, less one when the last piece is empty.
std::size_t LineCount(std::string_view text);

namespace detail {

// Calls `each(begin, end)` for the pieces of `text` between its line breaks (CR LF, a lone CR, a
// lone LF); a break at the very end adds no empty piece. A NUL is a byte like any other.
template <typename Each> void ForEachPiece(std::string_view text, Each each) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;             // of the next piece
    const auto cut = [&](const char* at) { // the break at `at` ends a piece
        each(static_cast<std::size_t>(start - begin), static_cast<std::size_t>(at - begin));
        start = at + 1 + (*at == '\r' && at + 1 < end && at[1] == '\n');
    };
    // The breaks are found 64 bytes at a time, a batch of blocks at a time, as bits, so that the
    // pieces are then cut with no test per byte.
    constexpr std::size_t kBlocks = 16;
    std::uint64_t ends[kBlocks];
    const char* p = begin;
    bool after_cr = false;
    while (end - p >= 64) {
        const std::size_t blocks = std::min(kBlocks, static_cast<std::size_t>(end - p) / 64);
        after_cr = BreakBits(p, blocks, after_cr, ends);
        for (std::size_t block = 0; block < blocks; ++block, p += 64) {
            for (std::uint64_t bits = ends[block]; bits != 0; bits &= bits - 1) {
                cut(p + std::countr_zero(bits));
            }
        }
    }
    for (; p < end; ++p) {
        if (*p == '\r' || (*p == '\n' && !after_cr)) {
            cut(p);
        }
        after_cr = *p == '\r';
    }
    if (start < end) {
        each(static_cast<std::size_t>(start - begin), static_cast<std::size_t>(end - begin));
    }
}

} // namespace detail

template <typename Each> void ForEachEntry(std::string_view text, Each each) {
    detail::ForEachPiece(text.substr(0, text.find('\0')), each); // nothing after a NUL is read
}

template <typename Each> void ForEachLine(std::string_view text, Each each) {
    detail::ForEachPiece(text, each);
}

} // namespace vantorel
