// SPDX-License-Identifier: GPL-3.0-or-later
#include "widest_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vantorel {

namespace {

// The next CR or LF from `p`, or `end`, 16 bytes a step: lines are short, and two searches of
// the C library a line cost more in their calls than in their bytes.
const char* NextBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int hit =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)))) {
            return p + __builtin_ctz(static_cast<unsigned>(hit));
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n') {
            return p;
        }
    }
    return end;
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
            for (; line_end - c >= 8; c += 8) { // eight bytes a load
                std::uint64_t eight = 0;
                std::memcpy(&eight, c, 8);
                lanes[0] += units[eight & 0xFF] + units[(eight >> 32) & 0xFF];
                lanes[1] += units[(eight >> 8) & 0xFF] + units[(eight >> 40) & 0xFF];
                lanes[2] += units[(eight >> 16) & 0xFF] + units[(eight >> 48) & 0xFF];
                lanes[3] += units[(eight >> 24) & 0xFF] + units[eight >> 56];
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
