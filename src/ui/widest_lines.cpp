// SPDX-License-Identifier: GPL-3.0-or-later
#include "widest_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace vantorel {

namespace {

// The next CR or LF from `p`, or `end`: two searches the C library does many bytes at a time.
const char* NextBreak(const char* p, const char* end) {
    if (p == end) {
        return end; // an empty text has no bytes to search (nor perhaps an address)
    }
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* until = lf != nullptr ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(until - p)));
    return cr != nullptr ? cr : until;
}

} // namespace

std::vector<std::size_t> WidestLineCandidates(std::string_view text, const std::array<float, 256>& advances,
                                              float slack, std::size_t most) {
    // Widths in 1/64 pixel, summed in four lanes: the sum is the whole cost on a long text.
    std::array<std::uint32_t, 256> units{};
    for (std::size_t b = 0; b < 256; ++b) {
        units[b] = static_cast<std::uint32_t>(advances[b] * 64.0F + 0.5F);
    }
    const std::uint64_t widest_unit = *std::max_element(units.begin(), units.end());
    const auto slack_units = static_cast<std::uint64_t>(slack * 64.0F);

    // (width, the line counted down): of two as wide, the earlier line goes first and stays.
    using Estimate = std::pair<std::uint64_t, std::size_t>;
    constexpr std::size_t kLast = std::numeric_limits<std::size_t>::max();
    std::priority_queue<Estimate, std::vector<Estimate>, std::greater<>> kept; // the narrowest on top
    std::uint64_t best = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (std::size_t line = 0; p < end || line == 0; ++line) {
        const char* const line_end = NextBreak(p, end);
        const auto length = static_cast<std::uint64_t>(line_end - p);
        if (length * widest_unit + slack_units >= best) { // else too short to come near the best
            std::uint64_t lanes[4] = {0, 0, 0, 0};
            const char* c = p;
            for (; c + 4 <= line_end; c += 4) {
                lanes[0] += units[static_cast<unsigned char>(c[0])];
                lanes[1] += units[static_cast<unsigned char>(c[1])];
                lanes[2] += units[static_cast<unsigned char>(c[2])];
                lanes[3] += units[static_cast<unsigned char>(c[3])];
            }
            for (; c < line_end; ++c) {
                lanes[0] += units[static_cast<unsigned char>(*c)];
            }
            const std::uint64_t width = lanes[0] + lanes[1] + lanes[2] + lanes[3];
            if (width + slack_units >= best) {
                best = std::max(best, width);
                kept.emplace(width, kLast - line);
                while (!kept.empty() && (kept.size() > most || kept.top().first + slack_units < best)) {
                    kept.pop();
                }
            }
        }
        if (line_end == end) {
            break;
        }
        p = line_end + (line_end[0] == '\r' && line_end + 1 < end && line_end[1] == '\n' ? 2 : 1);
    }
    std::vector<std::size_t> lines(kept.size());
    for (std::size_t i = lines.size(); i-- > 0; kept.pop()) {
        lines[i] = kLast - kept.top().second; // the widest first
    }
    return lines;
}

} // namespace vantorel
