// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1252.h"

#include "errors.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vantorel {

namespace {

// Bytes 0x80-0x9F; the rest of Windows-1252 is Latin-1. The five undefined bytes keep their
// own value so that decoding never loses a byte.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`, advancing it; a malformed sequence gives U+FFFD and
// advances by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto sequence = DecodeUtf8Sequence(s.substr(i));
    if (!sequence) {
        ++i;
        return 0xFFFD;
    }
    i += sequence->length;
    return sequence->code_point;
}

template <typename OnUnencodable>
std::optional<std::string> Encode(std::string_view utf8, OnUnencodable on_unencodable) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out.push_back(utf8[i++]); // ASCII stands for itself
            continue;
        }
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (const auto byte = EncodeCp1252(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            on_unencodable(c, utf8.substr(start, i - start));
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

char32_t DecodeCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

std::optional<unsigned char> EncodeCp1252(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    for (std::size_t k = 0; k < kHighControls.size(); ++k) {
        if (kHighControls[k] == code_point) {
            return static_cast<unsigned char>(0x80 + k);
        }
    }
    return std::nullopt;
}

std::optional<Utf8Sequence> DecodeUtf8Sequence(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        return Utf8Sequence{lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (byte(k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Sequence{c, length};
}

namespace {

// Each byte's UTF-8 form, so that decoding a text is one pass to size it and one to copy.
struct Utf8Form {
    unsigned char length;
    char bytes[3];
};

const std::array<Utf8Form, 256>& Utf8Forms() {
    static const std::array<Utf8Form, 256> forms = [] {
        std::array<Utf8Form, 256> table{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            std::string form;
            AppendUtf8(form, DecodeCp1252(static_cast<unsigned char>(byte)));
            table[byte].length = static_cast<unsigned char>(form.size());
            form.copy(table[byte].bytes, form.size());
        }
        return table;
    }();
    return forms;
}

// The UTF-8 form of a byte of 0x80 or above: two or three bytes.
char* AppendHighForm(char* out, const Utf8Form& form) {
    out[0] = form.bytes[0];
    out[1] = form.bytes[1];
    if (form.length == 3) {
        out[2] = form.bytes[2];
    }
    return out + form.length;
}

} // namespace

// Cheat texts are ASCII but for the odd accented letter: both passes take 16 bytes a step. The
// decoding takes each byte of 0x80 and above alone; the count, only those of 80-9F.
std::size_t Cp1252Utf8Size(std::string_view bytes) {
    const auto& forms = Utf8Forms();
    std::size_t size = bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#if defined(__SSE2__)
    // A byte of A0-FF takes two bytes, counted in byte lanes that are summed before any passes
    // 255; one of 80-9F two or three, from the table.
    while (end - p >= 16) {
        const char* const stop = p + 16 * std::min<std::ptrdiff_t>((end - p) / 16, 255);
        __m128i highs = _mm_setzero_si128();
        for (; p < stop; p += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            highs = _mm_sub_epi8(highs, _mm_cmplt_epi8(chunk, _mm_setzero_si128()));
            for (auto c1 =
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(chunk, _mm_set1_epi8(-0x60))));
                 c1 != 0; c1 &= c1 - 1) {
                size += forms[static_cast<unsigned char>(p[__builtin_ctz(c1)])].length - 2U;
            }
        }
        const __m128i sums = _mm_sad_epu8(highs, _mm_setzero_si128()); // two sums of eight lanes
        size += static_cast<std::size_t>(_mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4));
    }
#endif
    for (; p < end; ++p) {
        size += forms[static_cast<unsigned char>(*p)].length - 1U;
    }
    return size;
}

char* Cp1252ToUtf8(std::string_view bytes, char* out) {
    const auto& forms = Utf8Forms();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#if defined(__SSE2__)
    // Each byte left to read writes at least one, so while 16 are left, 16 fit in `out`: a step
    // stores all 16 and keeps those before the first byte of 0x80 or above.
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if (high == 0) {
            p += 16;
            out += 16;
            continue;
        }
        const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
        p += ascii;
        out = AppendHighForm(out + ascii, forms[static_cast<unsigned char>(*p++)]);
    }
#endif
    for (; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            *out++ = *p;
        } else {
            out = AppendHighForm(out, forms[byte]);
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out(Cp1252Utf8Size(bytes), '\0');
    Cp1252ToUtf8(bytes, out.data());
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    return *Encode(utf8, [](char32_t c, std::string_view sequence) {
        std::string shown;
        if (c == 0xFFFD) {
            AppendUtf8(shown, c); // a malformed sequence is shown as the replacement character
        } else {
            shown = sequence;
        }
        throw UnencodableCharacter(c, shown);
    });
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> TryUtf8ToCp1252(std::string_view utf8) {
    return Encode(utf8, [](char32_t, std::string_view) {});
}

unsigned char FoldCaseCp1252(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<unsigned char>(byte + 0x20);
    }
    switch (byte) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return static_cast<unsigned char>(byte + 0x10);
    case 0x9F: // Ÿ
        return 0xFF;
    default:
        return byte;
    }
}

void FoldCaseCp1252(std::string_view name, std::string& out) {
    static const std::array<unsigned char, 256> kFolded = [] {
        std::array<unsigned char, 256> table{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            table[byte] = FoldCaseCp1252(static_cast<unsigned char>(byte));
        }
        return table;
    }();
    out.resize(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[i] = static_cast<char>(kFolded[static_cast<unsigned char>(name[i])]);
    }
}

std::string FoldCaseCp1252(std::string_view name) {
    std::string folded;
    FoldCaseCp1252(name, folded);
    return folded;
}

} // namespace vantorel
