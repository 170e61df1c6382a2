// SPDX-License-Identifier: GPL-3.0-or-later
// The collection's composed paths: their levels, and which level the safe-name rule refuses.
#include "collection_paths.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <vector>

namespace vantorel {
namespace {

using Reason = UnsafeLevel::Reason;

struct UnsafeCase {
    std::string_view path;
    std::string_view level; // the level named, as a view into the path
    Reason reason;
    char character;
};

// A run of separators parts two levels once, as on Windows: no level is ever empty.
TEST(PathLevels, CutsAtEachRunOfEitherSeparator) {
    using Levels = std::vector<std::string_view>;
    const std::pair<std::string_view, Levels> cases[] = {
        {"Cheats\\PC\\Game.vrl", {"Cheats", "PC", "Game.vrl"}},
        {"Cheats\\PC\\.sky//Gate.vrl", {"Cheats", "PC", ".sky", "Gate.vrl"}},
        {"Cheats\\PC\\/\\x/.vrl", {"Cheats", "PC", "x", ".vrl"}},
        {"Cheats\\PC\\.vrl", {"Cheats", "PC", ".vrl"}},
        {"", {}},
    };
    for (const auto& [composed, levels] : cases) {
        EXPECT_EQ(PathLevels(composed), levels) << composed;
    }
}

TEST(FirstUnsafeLevel, NamesTheFirstLevelRefusedAndWhy) {
    const UnsafeCase cases[] = {
        {"Cheats\\PC\\..\\x.vrl", "..", Reason::ParentFolder, '\0'},
        {"Cheats\\PC\\./x.vrl", ".", Reason::SameFolder, '\0'},
        {"Cheats\\PC\\a\tb.vrl", "a\tb.vrl", Reason::ControlCharacter, '\t'},
        {"Cheats\\PC\\a:b?.vrl", "a:b?.vrl", Reason::ForbiddenCharacter, ':'},
        {"Cheats\\PC\\Dots.\\x.vrl", "Dots.", Reason::EndsInDot, '\0'},
        {"Cheats\\PC\\Space /x.vrl", "Space ", Reason::EndsInSpace, '\0'},
        {"Cheats\\PC\\lpt\xB9 .vrl", "lpt\xB9 .vrl", Reason::ReservedDeviceName, '\0'},
        // Two refused levels: the first one is named, whatever the later one holds.
        {"Cheats\\PC\\CON\\a|b.vrl", "CON", Reason::ReservedDeviceName, '\0'},
    };
    for (const auto& c : cases) {
        const std::optional<UnsafeLevel> unsafe = FirstUnsafeLevel(c.path);
        ASSERT_TRUE(unsafe) << c.path;
        EXPECT_EQ(unsafe->level, c.level) << c.path;
        EXPECT_EQ(unsafe->reason, c.reason) << c.path;
        EXPECT_EQ(unsafe->character, c.character) << c.path;
        EXPECT_FALSE(IsSafeCollectionPath(c.path)) << c.path;
    }
}

TEST(FirstUnsafeLevel, FindsNothingInAPathTheRuleAccepts) {
    for (const std::string_view path :
         {"Cheats\\PC\\Dorl.vrl", "Cheats\\PC\\Sub/CONSOLE.vrl", "Cheats\\PC\\.x.vrl",
          "Cheats\\PC\\.sky//Gate (Nordland).vrl", "Cheats\\PC\\\\x.vrl"}) {
        EXPECT_FALSE(FirstUnsafeLevel(path)) << path;
        EXPECT_TRUE(IsSafeCollectionPath(path)) << path;
    }
}

} // namespace
} // namespace vantorel
