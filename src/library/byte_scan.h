// SPDX-License-Identifier: GPL-3.0-or-later
// Fast searches for the few bytes that end a line; internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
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

// The next CR, LF or NUL: where a list entry ends.
inline const char* FindEntryEnd(const char* p, const char* end) {
    return FindFirstOf<true>(p, end, '\r', '\n', '\0');
}

// The CR LF pairing: position i of a text (never the first) "breaks pairing" when text[i] is LF
// but text[i - 1] is not CR, or text[i - 1] is CR but text[i] is not LF. A CR LF breaks none; a
// lone LF breaks its own position, a lone CR the one after it (or none, at the very end).
// Positions are tested from p on; p must not be the first byte of its text (p[-1] is read).

inline bool BreaksPairing(const char* p) {
    return (*p == '\n') != (p[-1] == '\r');
}
inline bool EndsCrLf(const char* p) {
    return *p == '\n' && p[-1] == '\r';
}

#if defined(__SSE2__)
// The vector forms take whole steps from p and leave the rest to the byte loops below: steps of
// 64 positions where the processor has AVX2, else SSE2 steps of 16. With AVX2 the scan costs
// less than copying the text, which NormalizeLineBreaks does after it.

#define VANTOREL_AVX2 __attribute__((target("avx2")))

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// All ones in each of the 16 (or 32) lanes from p where pairing breaks (kUnpaired) or a CR LF ends.
template <bool kUnpaired> inline __m128i PairingLanes16(const char* p) {
    const __m128i at_lf =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('\n'));
    const __m128i after_cr =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)), _mm_set1_epi8('\r'));
    return kUnpaired ? _mm_xor_si128(at_lf, after_cr) : _mm_and_si128(at_lf, after_cr);
}

template <bool kUnpaired> VANTOREL_AVX2 inline __m256i PairingLanes32(const char* p) {
    const __m256i at_lf =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8('\n'));
    const __m256i after_cr = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)),
                                               _mm256_set1_epi8('\r'));
    return kUnpaired ? _mm256_xor_si256(at_lf, after_cr) : _mm256_and_si256(at_lf, after_cr);
}

// Counts in byte lanes (a hit is all ones: -1), summed before any lane passes 255.
template <bool kUnpaired> inline std::size_t CountPairingSse2(const char*& p, const char* end) {
    std::size_t count = 0;
    while (end - p >= 16) {
        const char* const stop = p + 16 * ((end - p) / 16 < 255 ? (end - p) / 16 : 255);
        __m128i lanes = _mm_setzero_si128();
        for (; p < stop; p += 16) {
            lanes = _mm_sub_epi8(lanes, PairingLanes16<kUnpaired>(p));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128()); // two sums of eight lanes
        count += static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
    }
    return count;
}

template <bool kUnpaired> VANTOREL_AVX2 inline std::size_t CountPairingAvx2(const char*& p, const char* end) {
    std::size_t count = 0;
    while (end - p >= 64) {
        // A lane gains at most 2 a step.
        const char* const stop = p + 64 * ((end - p) / 64 < 127 ? (end - p) / 64 : 127);
        __m256i lanes = _mm256_setzero_si256();
        for (; p < stop; p += 64) {
            lanes = _mm256_sub_epi8(
                lanes, _mm256_add_epi8(PairingLanes32<kUnpaired>(p), PairingLanes32<kUnpaired>(p + 32)));
        }
        alignas(32) std::uint64_t sums[4]; // four sums of eight lanes
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
        count += static_cast<std::size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
    }
    return count;
}

// The first break of pairing, or where the whole steps end.
inline const char* FindUnpairedSse2(const char* p, const char* end) {
    for (; end - p >= 16; p += 16) {
        if (const int mask = _mm_movemask_epi8(PairingLanes16<true>(p))) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
    return p;
}

VANTOREL_AVX2 inline const char* FindUnpairedAvx2(const char* p, const char* end) {
    for (; end - p >= 64; p += 64) {
        const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(PairingLanes32<true>(p)));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(PairingLanes32<true>(p + 32)));
        if (const std::uint64_t mask = low | std::uint64_t{high} << 32) {
            return p + __builtin_ctzll(mask);
        }
    }
    return p;
}

#undef VANTOREL_AVX2
#endif // __SSE2__

// The first position in [p, end) that breaks pairing, or end.
inline const char* FindUnpaired(const char* p, const char* end) {
#if defined(__SSE2__)
    p = HasAvx2() ? FindUnpairedAvx2(p, end) : FindUnpairedSse2(p, end);
#endif
    for (; p < end; ++p) {
        if (BreaksPairing(p)) {
            return p;
        }
    }
    return end;
}

// The number of positions in [p, end) that break pairing (kUnpaired), or else that end a CR LF.
template <bool kUnpaired> inline std::size_t CountPairing(const char* p, const char* end) {
    std::size_t count = 0;
#if defined(__SSE2__)
    count = HasAvx2() ? CountPairingAvx2<kUnpaired>(p, end) : CountPairingSse2<kUnpaired>(p, end);
#endif
    for (; p < end; ++p) {
        count += kUnpaired ? BreaksPairing(p) : EndsCrLf(p);
    }
    return count;
}

// The number of lone CRs and lone LFs in [begin, end): the bytes NormalizeLineBreaks adds.
inline std::size_t CountLoneBreaks(const char* begin, const char* end) {
    if (begin == end) {
        return 0;
    }
    return (*begin == '\n') + CountPairing<true>(begin + 1, end) + (end[-1] == '\r');
}

// The number of CR LF pairs in [begin, end).
inline std::size_t CountCrLf(const char* begin, const char* end) {
    return begin == end ? 0 : CountPairing<false>(begin + 1, end);
}

} // namespace vantorel::detail
