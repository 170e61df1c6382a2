// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include "cp1252.h"

namespace vantorel::check {

namespace {

// Turns names and paths into printable UTF-8 for one-line messages. Both converters return plain
// ASCII input as it stands; otherwise they walk the bytes, copy what is printable and write the
// rest as \xNN. ShowName reads each byte as one Windows-1252 character while ShowPath reads UTF-8
// sequences, so a caller must choose by the encoding of its text.
void AppendHexEscape(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[(value >> 4) & 0xF]);
    out.push_back(kDigits[value & 0xF]);
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    const auto sequence = DecodeUtf8Sequence(text);
    return sequence ? sequence->length : 0;
}

namespace {

// Whether every byte is printable ASCII: shown as it is, by either rule.
bool PlainAscii(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ShowName(std::string_view cp1252) {
    if (PlainAscii(cp1252)) {
        return std::string(cp1252);
    }
    std::string out;
    out.reserve(cp1252.size() + 8);
    // Printable bytes are converted a run at a time. At a control the run before it is flushed,
    // then the escape is written, and the next run starts one byte later, so the order of the text
    // is kept.
    std::size_t run = 0; // start of the printable characters not yet converted
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp1252[i]);
        const char32_t c = DecodeCp1252(byte);
        // The test is on the decoded character, not the byte: 0x80 is the euro sign U+20AC in
        // Windows-1252 and is kept, though as a raw byte it would fall in the C1 range.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            out += Cp1252ToUtf8(cp1252.substr(run, i - run));
            AppendHexEscape(out, byte);
            run = i + 1;
        }
    }
    out += Cp1252ToUtf8(cp1252.substr(run));
    return out;
}

std::string Quoted(std::string_view cp1252) {
    return "\"" + ShowName(cp1252) + "\"";
}

std::string ShowPath(std::string_view native) {
    if (PlainAscii(native)) {
        return std::string(native);
    }
    std::string out;
    out.reserve(native.size() + 8);
    for (std::size_t i = 0; i < native.size();) {
        const std::size_t length = Utf8SequenceLength(native.substr(i));
        const auto byte = static_cast<unsigned char>(native[i]);
        // U+0085 is the bytes C2 85 and becomes \xC2\x85, while C2 A0 lies past the range and is
        // copied. The length test comes first, so native[i + 1] is read only when a second byte
        // exists.
        if (length == 0 || byte < 0x20 || byte == 0x7F ||
            (length == 2 && byte == 0xC2 && static_cast<unsigned char>(native[i + 1]) <= 0x9F)) {
            // not UTF-8, or a C0, DEL or C1 control: one escape per byte
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < count; ++k) {
                AppendHexEscape(out, static_cast<unsigned char>(native[i + k]));
            }
            i += count;
        } else {
            out.append(native.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace vantorel::check
