// SPDX-License-Identifier: GPL-3.0-or-later
// The line rules where the fast scans split their work: a break or a NUL on each side of the
// bounds of their blocks of 64 bytes, of their batches of blocks, and of the runs their counts
// add up, each against a plain byte-by-byte model.
#include "line_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// The pieces between breaks, one byte at a time; with `stop_at_nul`, none after the first NUL.
std::vector<std::string> ModelPieces(std::string_view text, bool stop_at_nul) {
    std::vector<std::string> pieces;
    std::string piece;
    bool open = false; // bytes taken since the last break
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (stop_at_nul && c == '\0') {
            break;
        }
        if (c == '\n' && i > 0 && text[i - 1] == '\r') {
            continue; // the second half of a CR LF
        }
        if (c == '\r' || c == '\n') {
            pieces.push_back(piece);
            piece.clear();
            open = false;
        } else {
            piece += c;
            open = true;
        }
    }
    if (open) {
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(LineScan, BreaksAndNulsAtTheScansBoundsCutAsAnywhere) {
    // 64: a block; 1024: a batch of blocks; 8128 and 8129: where the counts add up their lanes.
    const std::size_t bounds[] = {64, 1024, 8128, 8129};
    const std::string_view marks[] = {
        "\r\n", "\r", "\n", "\n\r", std::string_view("\0", 1), std::string_view("\r\0\n", 3)};
    for (const std::size_t bound : bounds) {
        for (std::size_t at = bound - 3; at <= bound + 1; ++at) {
            for (const std::string_view mark : marks) {
                std::string text(at, 'a');
                text.replace(at / 2, 2, "\r\n"); // one more break before, away from the bound
                text += mark;
                text += std::string(bound, 'b') + "\n";
                const std::string name = std::to_string(at) + " +" + std::to_string(mark.size());
                const std::vector<std::string> entries = ModelPieces(text, true);
                EXPECT_EQ(SplitLines(text), entries) << name;
                EXPECT_EQ(CountEntries(text), entries.size()) << name;
                std::vector<std::string> lines;
                ForEachLine(text, [&](std::size_t begin, std::size_t end) {
                    lines.push_back(text.substr(begin, end - begin));
                });
                EXPECT_EQ(lines, ModelPieces(text, false)) << name;
            }
        }
    }
}

} // namespace
} // namespace vantorel
