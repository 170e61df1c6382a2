// SPDX-License-Identifier: GPL-3.0-or-later
#include "cp1252.h"
#include "errors.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// Checks the conversions between Windows-1252 and UTF-8 against each other and against fixed
// values. Bytes go through both directions, single characters are compared with the code page, and
// decoding a whole text is compared with decoding its bytes one at a time. Text the code page
// can't hold must be refused both by an exception and by an empty optional, and case folding may
// change a byte only where the letter has a pair.
TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(EncodeCp1252(DecodeCp1252(static_cast<unsigned char>(b))), b) << b;
    }
}

TEST(Cp1252, MapsTheCharactersOfTheCodePage) {
    // The five bytes Windows-1252 leaves unassigned (81, 8D, 8F, 90, 9D) decode to the control
    // characters of the same number. That gives each byte a character of its own, which the round
    // trip of all 256 depends on.
    const std::pair<unsigned char, char32_t> cases[] = {
        {0x41, U'A'},      {0x80, U'€'},      {0x8A, U'Š'},      {0x99, U'™'},      {0x9F, U'Ÿ'},
        {0xA0, U'\u00A0'}, {0xA9, U'©'},      {0xB4, U'´'},      {0xE9, U'é'},      {0xFF, U'ÿ'},
        {0x81, U'\u0081'}, {0x8D, U'\u008D'}, {0x8F, U'\u008F'}, {0x90, U'\u0090'}, {0x9D, U'\u009D'},
    };
    for (const auto& [byte, code_point] : cases) {
        EXPECT_EQ(DecodeCp1252(byte), code_point) << int(byte);
    }
    EXPECT_EQ(Cp1252ToUtf8("\xA9\xB4\x80"), "©´€");
}

// The decoding takes whole steps of bytes and the rest one by one: a byte of 0x80 or above
// (of a two- or three-byte form) at each place of texts around the step's length decodes as
// alone, into a buffer of exactly the decoded size with nothing written past it.
TEST(Cp1252, DecodesEachByteAlikeAtEveryPlaceOfAText) {
    const auto alone = [](unsigned char byte) {
        return Cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
    };
    // 80 and 99 decode to three UTF-8 bytes, the others to two.
    for (const unsigned char high : {0x80, 0x81, 0x83, 0x99, 0xA0, 0xE9, 0xFF}) {
        for (std::size_t length = 1; length <= 50; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text[at] = static_cast<char>(high);
                // Where `at` is the last place, the byte under test stays there. Length 3 with 80
                // at place 0 gives 80 'a' 9C, which decodes to 3 + 1 + 2 = 6 bytes.
                text[length - 1] = at + 1 == length ? text[length - 1] : '\x9C'; // another high byte last
                std::string expected;
                for (const char c : text) {
                    expected += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c)
                                                                     : alone(static_cast<unsigned char>(c));
                }
                SCOPED_TRACE(testing::Message() << "byte " << int(high) << " at " << at << " of " << length);
                ASSERT_EQ(Cp1252Utf8Size(text), expected.size());
                std::string buffer(expected.size() + 32, '#');
                const char* end = Cp1252ToUtf8(text, buffer.data());
                EXPECT_EQ(end - buffer.data(), static_cast<std::ptrdiff_t>(expected.size()));
                EXPECT_EQ(buffer, expected + std::string(32, '#'));
            }
        }
    }
}

TEST(Cp1252, RefusesWhatItCannotHoldNamingTheFirstSuchCharacter) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"abc Ωmega ж", "Character \"Ω\" cannot be stored in a cheat file"},
        {"\xC2\x80", "Character \"\xC2\x80\" cannot be stored in a cheat file"}, // U+0080: not in the table
        {"smile 😀", "Character \"😀\" cannot be stored in a cheat file"},
        {"bad \xFF byte", "Character \"\xEF\xBF\xBD\" cannot be stored in a cheat file"}, // malformed UTF-8
    };
    for (const auto& [utf8, message] : cases) {
        try {
            Utf8ToCp1252(utf8);
            ADD_FAILURE() << "no failure for " << utf8;
        } catch (const UnencodableCharacter& e) {
            // `message` is a string_view, so this compares the characters, not the pointers.
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.encoding(), CheatError::Encoding::Utf8);
        }
        EXPECT_FALSE(TryUtf8ToCp1252(utf8).has_value());
    }
}

TEST(Cp1252, FoldsOnlyLettersWithACasePair) {
    // The distance between the cases varies: C0 to E0 is 20 hex, 8A to 9A is 10, 9F to FF is 60.
    // Adding 20 to every high byte would turn ß (DF) into ÿ (FF) and × (D7) into ÷ (F7).
    const std::pair<unsigned char, unsigned char> cases[] = {
        {'A', 'a'},   {'z', 'z'},   {0xC0, 0xE0}, {0xDE, 0xFE}, {0xD7, 0xD7} /* × */, {0xDF, 0xDF} /* ß */,
        {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {'[', '['},           {0xF7, 0xF7} /* ÷ */,
    };
    for (const auto& [byte, folded] : cases) {
        EXPECT_EQ(FoldCaseCp1252(byte), folded) << int(byte);
    }
}

} // namespace
} // namespace vantorel
