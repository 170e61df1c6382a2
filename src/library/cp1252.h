// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252, the character set of every cheat text, to and from Unicode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// Every byte has a character: the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 controls of the same value, so any byte string round-trips.
char32_t DecodeCp1252(unsigned char byte);

// The byte that stands for `code_point`, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> EncodeCp1252(char32_t code_point);

std::string Cp1252ToUtf8(std::string_view bytes);

// The length of `bytes` decoded to UTF-8, and the decoding itself into `out`, which must have
// room for exactly that many bytes; returns the end of what was written. A text can so be
// decoded piece by piece straight into the buffer that keeps it.
std::size_t Cp1252Utf8Size(std::string_view bytes);
char* Cp1252ToUtf8(std::string_view bytes, char* out);

// The character a well-formed UTF-8 sequence at the start of `text` encodes, and its length in
// bytes; nothing when the text is empty or starts with a malformed sequence (an overlong form, a
// surrogate, a value past U+10FFFF, a cut sequence).
struct Utf8Sequence {
    char32_t code_point;
    std::size_t length;
};
std::optional<Utf8Sequence> DecodeUtf8Sequence(std::string_view text);

// Whether every byte is below 0x80: text that Windows-1252 and UTF-8 write alike.
bool IsAscii(std::string_view bytes);

// Throws UnencodableCharacter for the first character Windows-1252 cannot hold (a malformed
// UTF-8 sequence counts as U+FFFD).
std::string Utf8ToCp1252(std::string_view utf8);

// The same conversion that reports failure without throwing: nothing for a name that holds a
// character outside Windows-1252.
std::optional<std::string> TryUtf8ToCp1252(std::string_view utf8);

// Lower-case form of a Windows-1252 byte: ASCII letters, À-Þ except ×, and Š, Œ, Ž, Ÿ, the
// letters with a case pair. Names of the collection are compared in this form.
unsigned char FoldCaseCp1252(unsigned char byte);

// A whole name in that form, into `out` (reusing its storage) or as a new string.
void FoldCaseCp1252(std::string_view name, std::string& out);
std::string FoldCaseCp1252(std::string_view name);

} // namespace vantorel
