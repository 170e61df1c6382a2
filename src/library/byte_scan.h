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

// All ones in each of the 16 (or 32) lanes from p where an entry ends in a line break: a CR, or
// an LF that does not follow a CR.
inline __m128i EntryEndLanes16(const char* p) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i after_cr =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)), _mm_set1_epi8('\r'));
    return _mm_or_si128(_mm_cmpeq_epi8(at, _mm_set1_epi8('\r')),
                        _mm_andnot_si128(after_cr, _mm_cmpeq_epi8(at, _mm_set1_epi8('\n'))));
}

VANTOREL_AVX2 inline __m256i EntryEndLanes32(const char* p) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i after_cr = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)),
                                               _mm256_set1_epi8('\r'));
    return _mm256_or_si256(_mm256_cmpeq_epi8(at, _mm256_set1_epi8('\r')),
                           _mm256_andnot_si256(after_cr, _mm256_cmpeq_epi8(at, _mm256_set1_epi8('\n'))));
}

// Counts the entry ends of whole steps from p, as CountPairing's vector forms count, until the
// steps end or one holds a NUL; p is left at that step.
inline std::size_t CountEntryEndsSse2(const char*& p, const char* end) {
    std::size_t count = 0;
    while (end - p >= 16) {
        const char* const stop = p + 16 * ((end - p) / 16 < 255 ? (end - p) / 16 : 255);
        __m128i lanes = _mm_setzero_si128();
        bool nul = false;
        for (; p < stop; p += 16) {
            const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(at, _mm_setzero_si128())) != 0) {
                nul = true;
                break;
            }
            lanes = _mm_sub_epi8(lanes, EntryEndLanes16(p));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
        if (nul) {
            break;
        }
    }
    return count;
}

VANTOREL_AVX2 inline std::size_t CountEntryEndsAvx2(const char*& p, const char* end) {
    std::size_t count = 0;
    while (end - p >= 64) {
        const char* const stop = p + 64 * ((end - p) / 64 < 127 ? (end - p) / 64 : 127);
        __m256i lanes = _mm256_setzero_si256();
        bool nul = false;
        for (; p < stop; p += 64) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            const __m256i zeros = _mm256_or_si256(_mm256_cmpeq_epi8(low, _mm256_setzero_si256()),
                                                  _mm256_cmpeq_epi8(high, _mm256_setzero_si256()));
            if (!_mm256_testz_si256(zeros, zeros)) {
                nul = true;
                break;
            }
            lanes = _mm256_sub_epi8(lanes, _mm256_add_epi8(EntryEndLanes32(p), EntryEndLanes32(p + 32)));
        }
        alignas(32) std::uint64_t sums[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(lanes, _mm256_setzero_si256()));
        count += static_cast<std::size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
        if (nul) {
            break;
        }
    }
    return count;
}

// BreakBits (below) in steps of 16 and of 64 bytes.
inline std::uint64_t Bits16(__m128i x, char c, int shift) {
    return static_cast<std::uint64_t>(
               static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))))
           << shift;
}

inline bool BreakBitsSse2(const char* p, std::size_t blocks, bool after_cr, std::uint64_t* ends) {
    std::uint64_t carry = after_cr;
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t cr = 0, lf = 0;
        for (int i = 0; i < 64; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            cr |= Bits16(x, '\r', i);
            lf |= Bits16(x, '\n', i);
        }
        ends[b] = cr | (lf & ~((cr << 1) | carry));
        carry = cr >> 63;
    }
    return carry != 0;
}

VANTOREL_AVX2 inline std::uint64_t Bits32(__m256i x, char c) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(c))));
}

VANTOREL_AVX2 inline bool BreakBitsAvx2(const char* p, std::size_t blocks, bool after_cr,
                                        std::uint64_t* ends) {
    std::uint64_t carry = after_cr;
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const std::uint64_t cr = Bits32(low, '\r') | Bits32(high, '\r') << 32;
        const std::uint64_t lf = Bits32(low, '\n') | Bits32(high, '\n') << 32;
        ends[b] = cr | (lf & ~((cr << 1) | carry));
        carry = cr >> 63;
    }
    return carry != 0;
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

// Where entries end in blocks of 64 bytes: bit i of a block's word for its byte i, set for each CR
// and each LF that does not follow a CR. `after_cr` tells whether the byte before the first block
// is a CR (nothing before it is read); the return value, whether the last block's last byte is.
inline bool BreakBits(const char* p, std::size_t blocks, bool after_cr, std::uint64_t* ends) {
#if defined(__SSE2__)
    return HasAvx2() ? BreakBitsAvx2(p, blocks, after_cr, ends) : BreakBitsSse2(p, blocks, after_cr, ends);
#else
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t cr = 0, lf = 0;
        for (int i = 0; i < 64; ++i) {
            cr |= std::uint64_t{p[i] == '\r'} << i;
            lf |= std::uint64_t{p[i] == '\n'} << i;
        }
        ends[b] = cr | (lf & ~((cr << 1) | std::uint64_t{after_cr}));
        after_cr = (cr >> 63) != 0;
    }
    return after_cr;
#endif
}

// Where the entries of a text stop (its first NUL, or its end), and how many of them end in a
// line break before that: one for each CR, and one for each LF that does not follow a CR.
struct EntryEnds {
    std::size_t breaks;
    const char* stop;
};

// One pass over [begin, end) to its first NUL.
inline EntryEnds ScanEntryEnds(const char* begin, const char* end) {
    if (begin == end || *begin == '\0') {
        return {0, begin};
    }
    std::size_t breaks = *begin == '\r' || *begin == '\n';
    const char* p = begin + 1;
#if defined(__SSE2__)
    breaks += HasAvx2() ? CountEntryEndsAvx2(p, end) : CountEntryEndsSse2(p, end);
#endif
    for (; p < end && *p != '\0'; ++p) {
        breaks += *p == '\r' || (*p == '\n' && p[-1] != '\r');
    }
    return {breaks, p};
}

} // namespace vantorel::detail
