// SPDX-License-Identifier: GPL-3.0-or-later
// The collection's paths: which level the safe-name rule refuses, and which file a cheat name
// finds on file systems that tell case apart (where the exact name is looked up directly) and on
// those that may not (where the folder is read), which must give the one answer of the rule.
#include "cheat_file.h"
#include "collection_files.h"
#include "cp1252.h"
#include "errors.h"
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
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vantorel {
namespace {

using test_support::FailureMessage;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

using Reason = UnsafeLevel::Reason;

struct UnsafeCase {
    std::string_view path;
    std::string_view level; // the level named, as a view into the path
    Reason reason;
    char character;
};

TEST(FirstUnsafeLevel, NamesTheFirstLevelRefusedAndWhy) {
    const UnsafeCase cases[] = {
        {"Cheats\\PC\\..\\x.vrl", "..", Reason::LeavesFolder, '\0'},
        {"Cheats\\PC\\\\x.vrl", "", Reason::LeavesFolder, '\0'},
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
         {"Cheats\\PC\\Dorl.vrl", "Cheats\\PC\\Sub/CONSOLE.vrl", "Cheats\\PC\\.x.vrl"}) {
        EXPECT_FALSE(FirstUnsafeLevel(path)) << path;
        EXPECT_TRUE(IsSafeCollectionPath(path)) << path;
    }
}

// A file system mounted for one test on a fresh folder, unmounted and removed afterwards.
class Mount {
public:
    struct Image {
        const char* size;
        const char* mkfs;
        const char* package;
    };
    // The file systems made on an image; the others (tmpfs, ramfs) need none.
    static inline const std::map<std::string, Image> kImages = {
        {"vfat", {"8M", "mkfs.vfat", "dosfstools"}},
        {"xfs", {"320M", "mkfs.xfs", "xfsprogs"}},
        {"xfs-ci", {"320M", "mkfs.xfs -n version=ci", "xfsprogs"}}, // ASCII names in any case
    };

    // Empty, with the reason, when it cannot be made here.
    static std::unique_ptr<Mount> Make(const std::string& kind, std::string& why_not) {
        if (::geteuid() != 0) {
            why_not = "mounting " + kind + " needs root";
            return nullptr;
        }
        std::string point = (fs::temp_directory_path() / "vantorel-mount-XXXXXX").string();
        if (::mkdtemp(point.data()) == nullptr) {
            why_not = "mkdtemp failed";
            return nullptr;
        }
        auto mount = std::unique_ptr<Mount>(new Mount(point));
        if (const auto image = kImages.find(kind); image != kImages.end()) {
            // A sparse image on a loop device, made by the file system's own mkfs.
            const auto& [size, mkfs, package] = image->second;
            mount->image_ = point + ".img";
            const std::string made = "truncate -s " + std::string(size) + " '" + mount->image_ + "' && " +
                                     mkfs + " '" + mount->image_ + "' >/dev/null 2>&1";
            if (std::system(made.c_str()) != 0) {
                why_not = std::string(mkfs) + " (" + package + ") is missing";
                return nullptr;
            }
            const std::string type = kind == "vfat" ? "vfat -o utf8" : "xfs";
            if (std::system(
                    ("mount -t " + type + " -o loop '" + mount->image_ + "' '" + point + "' 2>/dev/null")
                        .c_str()) != 0) {
                why_not = "this kernel cannot mount " + kind + " from a loop device";
                return nullptr;
            }
        } else if (::mount("none", point.c_str(), kind.c_str(), 0, nullptr) != 0) {
            why_not = "this kernel cannot mount " + kind;
            return nullptr;
        }
        mount->mounted_ = true;
        return mount;
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (mounted_) {
            ::umount2(point_.c_str(), MNT_DETACH);
        }
        ::rmdir(point_.c_str());
        if (!image_.empty()) {
            ::unlink(image_.c_str());
        }
    }
    const std::string& point() const { return point_; }

private:
    explicit Mount(std::string point) : point_(std::move(point)) {}
    std::string point_;
    std::string image_;
    bool mounted_ = false;
};

// Makes the temporary folders of the test's collections on the mount while it lives.
class TemporaryFolderOn {
public:
    explicit TemporaryFolderOn(const std::string& folder) {
        if (const char* previous = std::getenv("TMPDIR")) {
            previous_ = previous;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    TemporaryFolderOn(const TemporaryFolderOn&) = delete;
    TemporaryFolderOn& operator=(const TemporaryFolderOn&) = delete;
    ~TemporaryFolderOn() { previous_ ? ::setenv("TMPDIR", previous_->c_str(), 1) : ::unsetenv("TMPDIR"); }

private:
    std::optional<std::string> previous_;
};

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct Where {
    std::string kind;                     // "" for the temporary folder as it is
    std::optional<bool> tells_case_apart; // what the folder must be judged, where known
    bool can_hold_two_spellings;          // "GAME.vrl" and "Game.vrl" side by side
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
    std::unique_ptr<Mount> mount;
    std::optional<TemporaryFolderOn> on_mount;
    if (!where.kind.empty()) {
        std::string why_not;
        mount = Mount::Make(where.kind, why_not);
        if (!mount) {
            GTEST_SKIP() << why_not;
        }
        on_mount.emplace(mount->point());
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const TempCollection collection;
        if (where.tells_case_apart) {
            ASSERT_EQ(FolderTellsCaseApart("Cheats/PC"), *where.tells_case_apart);
        }
        std::set<std::string> spellings;
        bool clash = false;
        for (const std::string& file : c.stored) {
            clash |= !spellings.insert(FoldCaseCp1252(TryUtf8ToCp1252(file).value_or(file))).second;
        }
        if (clash && !where.can_hold_two_spellings) {
            continue; // a folder that ignores case holds one spelling of a name
        }
        for (const std::string& file : c.stored) {
            WriteFile("Cheats/PC/" + file, "old " + file);
        }
        const std::string composed = CheatFileName(TMachineType::PC, c.name);
        const std::optional<std::string> found =
            c.found ? std::optional("Cheats/PC/" + *c.found) : std::nullopt;
        EXPECT_EQ(ResolveExisting(composed), found);
        EXPECT_EQ(ResolveForWriting(composed), found.value_or("Cheats/PC/" + Cp1252ToUtf8(c.name) + ".vrl"));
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
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, CheatNameLookup,
    ::testing::Values(Where{"", std::nullopt, true},  // the temporary folder, whatever it is
                      Where{"tmpfs", true, true},     // tells case apart: the exact name looked up
                      Where{"xfs", true, true},       // likewise
                      Where{"ramfs", false, true},    // of unknown rules: always read
                      Where{"vfat", false, false},    // ignores case: always read
                      Where{"xfs-ci", false, false}), // ignores the case of ASCII letters: read
    [](const ::testing::TestParamInfo<Where>& info) {
        std::string name = info.param.kind.empty() ? "TempFolder" : info.param.kind;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace vantorel
