// Fast searches for the few bytes that end a line; internal to the library.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel::detail {

// First byte in [p, end) equal to a or b (or c, when kThree), or end.
template <bool kThree>
inline const char* FindFirstOf(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb));
        if constexpr (kThree) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, vc));
        }
        if (int mask = _mm_movemask_epi8(hit)) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b || (kThree && *p == c)) {
            return p;
        }
    }
    return end;
}

// The next CR or LF.
inline const char* FindLineBreak(const char* p, const char* end) {
    return FindFirstOf<false>(p, end, '\r', '\n', '\0');
}

// The next CR, LF or NUL: where a list entry ends.
inline const char* FindEntryEnd(const char* p, const char* end) {
    return FindFirstOf<true>(p, end, '\r', '\n', '\0');
}

} // namespace vantorel::detail
