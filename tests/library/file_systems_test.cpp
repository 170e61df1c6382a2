// SPDX-License-Identifier: GPL-3.0-or-later
// The file systems collections live on, mounted for real: which file a cheat name finds on those
// that tell case apart (where the exact name is looked up directly) and on those that may not
// (where the folder is read), which must give the one answer of the rule; and adds, replaces
// (whose backup is a copy where no hard link can be made) and exports on each.
#include "cheat_export.h"
#include "cheat_file.h"
#include "collection_store.h"
#include "cp1252.h"
#include "errors.h"
#include "mounted_folder.h"
#include "temp_collection.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vantorel {
namespace {

using test_support::FailureMessage;
using test_support::MountedFolder;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct Where {
    std::string kind;            // "" for the temporary folder as it is
    bool can_hold_two_spellings; // "GAME.vrl" and "Game.vrl" side by side
    bool holds_accents = true;   // names beyond ASCII (fusefat refuses them)
};

// Each case: the files stored in Cheats/PC, the name looked for, the file it must find (nothing
// when none matches); an add of that name writes the found file, keeping its name on disk, or a
// new file under the composed name.
struct Case {
    const char* what;
    std::vector<std::string> stored;
    std::string name; // Windows-1252
    std::optional<std::string> found;
};

const Case kCases[] = {
    {"exact name only", {"Game.vrl", "Other.vrl"}, "Game", "Game.vrl"},
    {"another spelling only", {"GAME.vrl"}, "Game", "GAME.vrl"},
    {"two other spellings: the first in byte order", {"gAME.vrl", "GAME.vrl"}, "Game", "GAME.vrl"},
    {"exact and other spellings: the exact one", {"GAME.vrl", "Game.vrl", "game.vrl"}, "Game", "Game.vrl"},
    {"neither", {"Games.vrl", "Gam.vrl", "Other.vrl"}, "Game", std::nullopt},
    // Windows-1252 letters on disk in UTF-8, sought in the other case: É/é, Ÿ/ÿ (9F, FF), Š/š (8A, 9A)
    {"Windows-1252 capitals stored",
     {"\xC3\x89LAN \xC5\xB8 \xC5\xA0.vrl"},
     "\xE9lan \xFF \x9A",
     "\xC3\x89LAN \xC5\xB8 \xC5\xA0.vrl"},
    {"Windows-1252 small letters stored",
     {"\xC3\xA9lan \xC3\xBF \xC5\xA1.vrl"},
     "\xC9LAN \x9F \x8A",
     "\xC3\xA9lan \xC3\xBF \xC5\xA1.vrl"},
    {"Windows-1252 letters, exact and other spelling",
     {"\xC3\x89lan.vrl", "\xC3\xA9lan.vrl"},
     "\xE9lan",
     "\xC3\xA9lan.vrl"},
    // same length as "Élan.vrl" in UTF-8, but U+0269 has no Windows-1252 form
    {"a name of the same length outside Windows-1252", {"\xC9\xA9lan.vrl"}, "\xC9lan", std::nullopt},
};

void PrintTo(const Where& where, std::ostream* out) {
    *out << (where.kind.empty() ? "the temporary folder" : where.kind);
}

class CheatNameLookup : public ::testing::TestWithParam<Where> {};

TEST_P(CheatNameLookup, FindsReadsAndWritesTheFileTheMatchingRulePicks) {
    const Where& where = GetParam();
    std::unique_ptr<MountedFolder> mount;
    std::optional<test_support::TemporaryFolderIn> on_mount;
    if (!where.kind.empty()) {
        std::string why_not;
        mount = MountedFolder::Make(where.kind, why_not);
        if (!mount) {
            GTEST_SKIP() << why_not;
        }
        on_mount.emplace(mount->point());
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const TempCollection collection;
        std::set<std::string> spellings;
        bool clash = false;
        for (const std::string& file : c.stored) {
            clash |= !spellings.insert(FoldCaseCp1252(TryUtf8ToCp1252(file).value_or(file))).second;
        }
        if (clash && !where.can_hold_two_spellings) {
            continue; // a folder that ignores case holds one spelling of a name
        }
        const auto ascii = [](const std::string& name) {
            return std::all_of(name.begin(), name.end(),
                               [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        };
        if (!where.holds_accents &&
            !(ascii(c.name) && std::all_of(c.stored.begin(), c.stored.end(), ascii))) {
            continue;
        }
        for (const std::string& file : c.stored) {
            WriteFile("Cheats/PC/" + file, "old " + file);
        }
        const std::string composed = CheatFileName(TMachineType::PC, c.name);
        const std::optional<std::string> found =
            c.found ? std::optional("Cheats/PC/" + *c.found) : std::nullopt;
        const CollectionStore store;
        const auto find = [&](bool may_be_new) -> std::optional<std::string> {
            const std::optional<StoreEntry> entry = store.Find(composed, MatchRule::ExactFirst, may_be_new);
            return entry ? std::optional(entry->path()) : std::nullopt;
        };
        EXPECT_EQ(find(false), found);
        EXPECT_EQ(find(true), found.value_or("Cheats/PC/" + Cp1252ToUtf8(c.name) + ".vrl"));
        if (c.found) {
            EXPECT_EQ(LoadCheatText(TMachineType::PC, c.name), "old " + *c.found);
        } else {
            EXPECT_EQ(FailureMessage([&] { LoadCheatText(TMachineType::PC, c.name); }),
                      "Cannot open file " + composed);
        }

        SaveNewCheat(TMachineType::PC, c.name, "new");
        const std::string written = c.found.value_or(Cp1252ToUtf8(c.name) + ".vrl");
        std::set<std::string> expected(c.stored.begin(), c.stored.end());
        expected.insert(written);
        EXPECT_EQ(NamesIn("Cheats/PC"), expected); // no name re-spelt, no backup left
        for (const std::string& file : c.stored) {
            EXPECT_EQ(ReadFile("Cheats/PC/" + file),
                      file == written ? ComposeCheatText(c.name, "new") : "old " + file)
                << file;
        }
        if (!c.found) {
            EXPECT_EQ(ReadFile("Cheats/PC/" + written), ComposeCheatText(c.name, "new"));
        }
    }

    // An export there, new and then over the file it made.
    const TempCollection collection(false);
    const std::string exported = collection.root() + "/Export.cht";
    ExportCheat("first\r\n", exported);
    ExportCheat("second\r\n", exported);
    EXPECT_EQ(ReadFile(exported), "second\r\n");
    EXPECT_EQ(NamesIn(collection.root()).count("Export.cht"), 1u);
    EXPECT_EQ(collection.Snapshot().size(), 1u); // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, CheatNameLookup,
    ::testing::Values(Where{"", true},             // the temporary folder, whatever it is
                      Where{"tmpfs", true},        // tells case apart: the exact name looked up
                      Where{"xfs", true},          // likewise
                      Where{"ramfs", true},        // of unknown rules: always read
                      Where{"ntfs", true},         // FUSE, telling case apart: always read
                      Where{"vfat", false, false}, // FUSE, ignoring case, no hard links: read, backups copied
                      Where{"exfat", false}),      // likewise
    [](const ::testing::TestParamInfo<Where>& info) {
        std::string name = info.param.kind.empty() ? "TempFolder" : info.param.kind;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace vantorel
