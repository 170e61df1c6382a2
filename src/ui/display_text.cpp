// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_text.h"

#include "cp1252.h"
#include "errors.h"

#include <array>

namespace vantorel {

namespace {

// Converts between Qt's UTF-16 text and Windows-1252 bytes. Decoding looks each byte up in a table
// built on first use; encoding goes through the text unit by unit and throws at the first
// character that has no byte, so no partial result is returned.
const std::array<char16_t, 256>& DecodeTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<char16_t>(DecodeCp1252(static_cast<unsigned char>(b)));
        }
        return t;
    }();
    return table;
}

[[noreturn]] void ThrowUnencodable(QStringView text, qsizetype i) {
    char32_t code_point = text[i].unicode();
    qsizetype length = 1;
    // A surrogate pair is reported as one character: D83D DE00 becomes U+1F600, not half of it.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        code_point = QChar::surrogateToUcs4(text[i], text[i + 1]);
        length = 2;
    }
    throw UnencodableCharacter(code_point, text.mid(i, length).toUtf8().toStdString());
}

std::string Encode(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // These ranges have equal values in both encodings, so U+00E9 becomes byte E9 without a
        // lookup.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
        } else if (const auto byte = EncodeCp1252(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            ThrowUnencodable(text, i);
        }
    }
    return out;
}

} // namespace

std::string ToCp1252Bytes(QStringView text) {
    return Encode(text);
}

QString FromCp1252Bytes(std::string_view bytes) {
    const auto& table = DecodeTable();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast, bytes from 0x80 up would index negatively where char is
        // signed.
        text[static_cast<qsizetype>(i)] = table[static_cast<unsigned char>(bytes[i])];
    }
    return text;
}

} // namespace vantorel
