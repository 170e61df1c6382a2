// SPDX-License-Identifier: GPL-3.0-or-later
// Writes of the collection's own files never land outside the working folder, whatever links
// an unpacked collection holds; reads and exports may go anywhere.
#include "cheat_export.h"
#include "cheat_file.h"
#include "game_list.h"
#include "temp_collection.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test_support::FailureMessage;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// A folder beside the collection holding a file the collection must not be able to change.
class Outside {
public:
    Outside() {
        std::string pattern = (fs::temp_directory_path() / "vantorel-outside-XXXXXX").string();
        // `mkdtemp` replaces the X's in place, so it needs the string's own writable buffer;
        // afterwards `pattern` holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        WriteFile(root_ + "/precious.txt", "precious");
    }
    // The destructor deletes the folder, so a copy would delete it while the other object still
    // uses it.
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;
    ~Outside() { fs::remove_all(root_); }
    const std::string& root() const { return root_; }
    // Every entry below the folder, by name, with its bytes.
    std::map<std::string, std::string> Files() const {
        // A folder is entered with an empty string, so a newly made one shows up as an extra key
        // even when it holds nothing. The map sorts by name, which keeps comparisons independent
        // of the unspecified order of directory iteration.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            files[fs::relative(entry.path(), root_).string()] =
                entry.is_regular_file() ? ReadFile(entry.path()) : "";
        }
        return files;
    }

private:
    std::string root_;
};

TEST(InsideCollection, AnAddThatWouldWriteOutsideWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::string& outside)> plant;
        TMachineType type;
        const char* game;
        const char* message;
    };
    // Each `plant` runs with the collection as the working folder, hence the relative paths. The
    // messages use the game name as given and backslashes: "link" finds Link.vrl on disk but is
    // reported as link.vrl.
    const Case cases[] = {
        {"cheat file linked outside",
         [](const std::string& o) { fs::create_symlink(o + "/precious.txt", "Cheats/GB/Link.vrl"); },
         TMachineType::GB, "link", "Cannot create file Cheats\\GB\\link.vrl"},
        {"dangling link leading outside",
         [](const std::string& o) { fs::create_symlink(o + "/new.txt", "Cheats/GB/New.vrl"); },
         TMachineType::GB, "New", "Cannot create file Cheats\\GB\\New.vrl"},
        {"relative link climbing out",
         [](const std::string& o) {
             // A relative link is resolved from the folder it lies in, so the way out is computed
             // from Cheats/PC and not from the working folder.
             fs::create_symlink(fs::relative(o, "Cheats/PC").string() + "/precious.txt", "Cheats/PC/Up.vrl");
         },
         TMachineType::PC, "Up", "Cannot create file Cheats\\PC\\Up.vrl"},
        {"type folder linked outside",
         [](const std::string& o) {
             // `fs::remove` deletes a folder only when it is empty and throws otherwise, so this
             // relies on a new collection having no cheats in Cheats/PC.
             fs::remove("Cheats/PC");
             fs::create_symlink(o, "Cheats/PC");
         },
         TMachineType::PC, "X", "Cannot create file Cheats\\PC\\X.vrl"},
        {"Cheats folder linked to another disk",
         [](const std::string& o) {
             // `fs::rename` cannot move between file systems, so both temporary folders must lie
             // on the same one. The whole tree moves along, so the type folder still exists behind
             // the link and its absence cannot be what stops the add.
             fs::rename("Cheats", o + "/Cheats");
             fs::create_symlink(o + "/Cheats", "Cheats");
         },
         TMachineType::N64, "X", "Cannot create file Cheats\\N64\\X.vrl"},
        // Checked before the cheat is written: no unlisted cheat is left behind.
        {"list file linked outside",
         [](const std::string& o) {
             fs::remove("pclist.txt");
             fs::create_symlink(o + "/precious.txt", "pclist.txt");
         },
         TMachineType::PC, "X", "Cannot create file pclist.txt"},
    };
    for (const Case& c : cases) {
        // Declared before the collection and so destroyed after it: the links' targets outlive the
        // links.
        const Outside outside;
        TempCollection collection;
        c.plant(outside.root());
        // Both snapshots are taken after planting, so the planted link belongs to the expected
        // state and any difference comes from the add.
        const auto inside_before = collection.Snapshot();
        const auto outside_before = outside.Files();
        EXPECT_EQ(FailureMessage([&] { SaveNewCheat(c.type, c.game, "body"); }), c.message) << c.what;
        EXPECT_EQ(collection.Snapshot(), inside_before) << c.what;
        EXPECT_EQ(outside.Files(), outside_before) << c.what;
    }
}

TEST(InsideCollection, LinksThatStayInsideAreWrittenThrough) {
    TempCollection collection;
    fs::create_directory("Lists");
    WriteFile("Lists/pc.txt", "A\r\n");
    fs::remove("pclist.txt");
    fs::create_symlink("Lists/pc.txt", "pclist.txt");
    WriteFile("Cheats/PC/Real.vrl", "old");
    fs::create_symlink("Real.vrl", "Cheats/PC/Alias.vrl");
    // Resolved from Cheats/GB, this link makes Cheats/GB/Shared another way into Cheats/PC.
    fs::create_symlink("../PC", "Cheats/GB/Shared");

    SaveNewCheat(TMachineType::PC, "Alias", "new");
    // The backslash in the game name acts as a folder separator, so the cheat goes through the
    // Shared link and ends up as Cheats/PC/B.vrl. Its text still carries the full name "Shared\B".
    SaveNewCheat(TMachineType::GB, "Shared\\B", "b");
    EXPECT_EQ(ReadFile("Cheats/PC/Real.vrl"), ComposeCheatText("Alias", "new"));
    EXPECT_EQ(ReadFile("Cheats/PC/B.vrl"), ComposeCheatText("Shared\\B", "b"));
    // The second add was for GB, so the PC list gains only "Alias".
    EXPECT_EQ(ReadFile("Lists/pc.txt"), "A\r\nAlias\r\n");
    // The links must survive: a write that put a new file in place of the name would leave
    // Real.vrl and Lists/pc.txt with their old bytes.
    EXPECT_TRUE(fs::is_symlink("pclist.txt"));
    EXPECT_TRUE(fs::is_symlink("Cheats/PC/Alias.vrl"));
}

TEST(InsideCollection, ReadsAndExportsMayGoOutside) {
    const Outside outside;
    TempCollection collection;
    fs::create_symlink(outside.root() + "/precious.txt", "Cheats/PC/Far.vrl");
    fs::remove("pclist.txt");
    fs::create_symlink(outside.root() + "/precious.txt", "pclist.txt");
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "Far"), "precious");
    // The outside file has no line break, so its whole content reads as a single entry.
    EXPECT_EQ(LoadGameList(TMachineType::PC), std::vector<std::string>{"precious"});
    ExportCheat("exported", outside.root() + "/export.cht");
    EXPECT_EQ(ReadFile(outside.root() + "/export.cht"), "exported");
}

} // namespace
} // namespace vantorel
