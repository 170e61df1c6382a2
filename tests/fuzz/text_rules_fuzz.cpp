// SPDX-License-Identifier: GPL-3.0-or-later
// The text rules and the Windows-1252 codec on arbitrary bytes, each against a plain byte-by-byte
// model of the rule, so the fast scans in the library are checked on every input.
#include "cp1252.h"
#include "errors.h"
#include "fuzz_check.h"
#include "line_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vantorel;

namespace {

// Each lone CR and each lone LF becomes CR LF.
std::string ModelNormalize(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            // A CR directly before an LF is half of one break, so the LF is skipped: "a\r\nb"
            // comes out unchanged, while "a\n\rb" holds two breaks and becomes "a\r\n\r\nb".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Judges a text by each break's neighbour alone, without the model above, so a mistake shared by
// the library and the model would still show. A CR as the last byte and an LF as the first byte
// count as lone.
bool HasLoneBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cr_alone = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool lf_alone = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (cr_alone || lf_alone) {
            return true;
        }
    }
    return false;
}

// The pieces of the text before its first NUL, cut at CR LF, lone CR and lone LF, with no empty
// piece after a final break.
std::vector<std::string> ModelEntries(std::string_view text) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> entries;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A break ends a piece even when that piece is empty, so "\n\n" gives two empty
            // entries.
            entries.push_back(piece);
            piece.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            piece += text[i];
        }
    }
    // What follows the last break counts only when it holds something: "A\r\n" gives one entry,
    // and "A\r\nB" gives two.
    if (!piece.empty()) {
        entries.push_back(piece);
    }
    return entries;
}

// Pieces between CR LF pairs, the last dropped when empty.
std::size_t ModelLineCount(std::string_view text) {
    // For "A\r\nB\r\n" the loop ends with pieces at 3 and last_start at 6, the text's size, so the
    // empty last piece is dropped and the result is 2. Lone breaks and NULs have no effect here,
    // unlike in ModelEntries.
    std::size_t pieces = 1;
    std::size_t last_start = 0;
    for (std::size_t at = text.find("\r\n"); at != text.npos; at = text.find("\r\n", at + 2)) {
        ++pieces;
        last_start = at + 2;
    }
    return last_start == text.size() ? pieces - 1 : pieces;
}

// Strict UTF-8 (well-formed sequences only): code points, or nothing at the first malformed one.
struct Decoded {
    std::vector<char32_t> code_points;
    // Runs in step with code_points. The views point into the text given to DecodeStrict, so that
    // text must outlive them.
    std::vector<std::string_view> sequences;
    bool malformed = false;
};

// The lead byte picks the sequence length, and for some leads it narrows the range of the second
// byte. That narrowing keeps out overlong forms, surrogates and values above U+10FFFF.
Decoded DecodeStrict(std::string_view s) {
    Decoded d;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        const auto tail = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
            // The bounds test comes first, since b(k) reads the byte with no check of its own. A
            // sequence cut off by the end of the text therefore counts as malformed.
            return i + k < s.size() && b(k) >= lo && b(k) <= hi;
        };
        std::size_t n = 0;
        char32_t c = 0;
        if (b(0) < 0x80) {
            n = 1, c = b(0);
        } else if (b(0) >= 0xC2 && b(0) <= 0xDF && tail(1)) {
            // Leads 0xC0 and 0xC1 could only spell ASCII in two bytes, so the range starts at
            // 0xC2.
            n = 2, c = b(0) & 0x1F;
        } else if (b(0) == 0xE0 && tail(1, 0xA0) && tail(2)) {
            // A second byte below 0xA0 would give a value under U+0800, which fits in two bytes.
            n = 3, c = 0;
        } else if (b(0) >= 0xE1 && b(0) <= 0xEF && b(0) != 0xED && tail(1) && tail(2)) {
            n = 3, c = b(0) & 0x0F;
        } else if (b(0) == 0xED && tail(1, 0x80, 0x9F) && tail(2)) {
            // A second byte above 0x9F would reach the surrogates, U+D800 to U+DFFF.
            n = 3, c = 0x0D;
        } else if (b(0) == 0xF0 && tail(1, 0x90) && tail(2) && tail(3)) {
            // A second byte below 0x90 would give a value under U+10000, which fits in three
            // bytes.
            n = 4, c = 0;
        } else if (b(0) >= 0xF1 && b(0) <= 0xF3 && tail(1) && tail(2) && tail(3)) {
            n = 4, c = b(0) & 0x07;
        } else if (b(0) == 0xF4 && tail(1, 0x80, 0x8F) && tail(2) && tail(3)) {
            // A second byte above 0x8F would pass U+10FFFF.
            n = 4, c = 4;
        } else {
            // The characters decoded so far stay in the result, and CheckCodec needs them to find
            // out which refusal comes first.
            d.malformed = true;
            return d;
        }
        // Each further byte adds six bits: E2 9C 93 starts with c = 2, then gives 0x9C, then
        // 0x2713.
        for (std::size_t k = 1; k < n; ++k) {
            c = (c << 6) | (b(k) & 0x3F);
        }
        d.code_points.push_back(c);
        d.sequences.push_back(s.substr(i, n));
        i += n;
    }
    return d;
}

// The byte for each character Windows-1252 holds, from the decoding table itself.
std::optional<unsigned char> ModelEncode(char32_t c) {
    // Built once, on the first call. As it comes from the library's decoder, this model tests that
    // the encoder is the decoder's inverse, not that the decoder's own values are right.
    static const auto table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = DecodeCp1252(static_cast<unsigned char>(b));
        }
        return t;
    }();
    for (int b = 0; b < 256; ++b) {
        if (table[b] == c) {
            return static_cast<unsigned char>(b);
        }
    }
    return std::nullopt;
}

void CheckLineRules(std::string_view text) {
    const std::string once = NormalizeLineBreaks(text);
    Check(once == ModelNormalize(text), "NormalizeLineBreaks turns exactly the lone breaks into CR LF");
    Check(NormalizeLineBreaks(once) == once, "normalising twice equals normalising once");
    Check(!HasLoneBreak(once), "a normalised text holds no lone CR or LF");

    const std::vector<std::string> entries = SplitLines(text);
    for (const std::string& entry : entries) {
        // The length is given because a view made from the bare literal would stop at its NUL and
        // leave that out of the search.
        Check(entry.find_first_of(std::string_view("\r\n\0", 3)) == entry.npos,
              "no entry holds CR, LF or NUL");
    }
    Check(entries == ModelEntries(text), "the entries are the pieces before the first NUL");
    Check(CountEntries(text) == entries.size(), "CountEntries counts the entries SplitLines gives");

    Check(LineCount(text) == (text.empty() ? 0 : ModelLineCount(text)), "LineCount counts the CR LF pieces");
    // SplitLines stops at a NUL and LineCount does not: "A\0\r\nB" has two lines but one entry.
    // The comparison uses `once` because a lone break splits entries but does not count as a line.
    if (once.find('\0') == once.npos) {
        Check(LineCount(once) == SplitLines(once).size(), "LineCount agrees with SplitLines on CR LF text");
    }
}

void CheckAppendLine(std::string_view text, std::string_view line) {
    const std::string appended = AppendLine(text, line);
    const std::string t(text), l(line);
    if (text.empty()) {
        Check(appended == l + "\r\n", "AppendLine on empty text");
    } else if (text.ends_with("\r\n")) {
        Check(appended == t + l + "\r\n", "AppendLine after a final CR LF");
    } else {
        // The added line gets no break of its own: "A" and "B" give "A\r\nB". A text ending in a
        // lone LF also comes here.
        Check(appended == t + "\r\n" + l, "AppendLine after a last line with no break");
    }

    // Adding a name to a list shows exactly one more entry, that name.
    const std::string list = NormalizeLineBreaks(text);
    // An empty name added to "A" only ends that line, a break inside the name would make several
    // entries, and a NUL in either part would cut the entries short.
    if (!line.empty() && line.find_first_of(std::string_view("\r\n\0", 3)) == line.npos &&
        list.find('\0') == list.npos) {
        std::vector<std::string> expected = SplitLines(list);
        expected.push_back(l);
        Check(SplitLines(AppendLine(list, line)) == expected, "an appended name is one more entry");
    }
}

void CheckCodec(std::string_view bytes) {
    const std::string utf8 = Cp1252ToUtf8(bytes);
    Check(Utf8ToCp1252(utf8) == bytes, "bytes -> UTF-8 -> bytes is the identity");
    Check(DecodeStrict(utf8).code_points.size() == bytes.size(), "one well-formed character per byte");

    // The same input read as UTF-8: either every character is stored, or the first that cannot
    // be is reported (a malformed sequence as U+FFFD).
    const Decoded d = DecodeStrict(bytes);
    std::string expected;
    std::optional<char32_t> refused;
    std::string refused_text;
    // Stops at the first character without a byte, since that is the one the exception has to
    // report.
    for (std::size_t k = 0; k < d.code_points.size() && !refused; ++k) {
        if (const auto b = ModelEncode(d.code_points[k])) {
            expected += static_cast<char>(*b);
        } else {
            refused = d.code_points[k];
            refused_text = d.sequences[k];
        }
    }
    // Decoding ends at the malformed sequence, so a refused character found in the loop comes
    // before it and takes precedence.
    if (!refused && d.malformed) {
        refused = 0xFFFD;
        refused_text = "\xEF\xBF\xBD";
    }

    // Called outside the try block: it has to refuse by returning nothing, and an exception from
    // it would end the run.
    const std::optional<std::string> tried = TryUtf8ToCp1252(bytes);
    try {
        const std::string encoded = Utf8ToCp1252(bytes);
        // Check aborts and does not throw, so a property failing in this block cannot land in the
        // handler below.
        Check(!refused, "a text holding an unstorable character is refused");
        Check(encoded == expected, "each character becomes its byte");
        Check(Cp1252ToUtf8(encoded) == bytes, "the stored bytes decode back to the same characters");
        Check(tried && *tried == encoded, "TryUtf8ToCp1252 agrees with Utf8ToCp1252");
    } catch (const UnencodableCharacter& e) {
        Check(refused.has_value(), "only an unstorable character is refused");
        Check(e.code_point() == *refused, "the first unstorable character is the one reported");
        Check(std::string(e.what()) == "Character \"" + refused_text + "\" cannot be stored in a cheat file",
              "the message shows that character");
        Check(!tried, "TryUtf8ToCp1252 refuses the same text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckLineRules(input);
    CheckCodec(input);
    // The first byte chooses where the list text ends and the appended name begins.
    if (!input.empty()) {
        const std::string_view rest = input.substr(1);
        // The + 1 lets the cut fall at the very end and keeps the divisor above zero when nothing
        // follows the first byte. With a first byte of 7 and four bytes left, 7 % 5 puts the cut
        // at 2.
        const std::size_t cut = static_cast<unsigned char>(input[0]) % (rest.size() + 1);
        CheckAppendLine(rest.substr(0, cut), rest.substr(cut));
    }
    return 0;
}
