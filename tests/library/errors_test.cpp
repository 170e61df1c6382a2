// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

// Checks that MessageInUtf8 converts the Windows-1252 message and passes UTF-8 ones through
// unchanged; the brackets Marked adds show whether the given converter ran.
std::string Marked(std::string_view cp1252) {
    return "[" + std::string(cp1252) + "]";
}

TEST(MessageInUtf8, ConvertsOnlyWindows1252Messages) {
    const CannotOpenFile cp1252("Cheats\\PC\\Caf\xE9.vrl");
    EXPECT_EQ(MessageInUtf8(cp1252), "Cannot open file Cheats\\PC\\Caf\xC3\xA9.vrl");
    EXPECT_EQ(MessageInUtf8(cp1252, Marked), "[Cannot open file Cheats\\PC\\Caf\xE9.vrl]");

    // U+20AC plus 1 is U+20AD, E2 82 AD in UTF-8.
    const UnencodableCharacter utf8(U'\u20AC' + 1, "\xE2\x82\xAD");
    EXPECT_EQ(MessageInUtf8(utf8, Marked), "Character \"\xE2\x82\xAD\" cannot be stored in a cheat file");
    EXPECT_EQ(MessageInUtf8(std::runtime_error("caf\xC3\xA9")), "caf\xC3\xA9");
}

} // namespace
} // namespace vantorel
