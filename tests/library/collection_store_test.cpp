// SPDX-License-Identifier: GPL-3.0-or-later
// Writes of the collection's own files never land outside the working folder, nor a cheat on
// anything but a cheat file, whatever links an unpacked collection holds; links that stay inside
// are followed for reads and writes; reads and exports may go anywhere.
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
using test_support::ListEntries;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// A folder beside the collection holding a file the collection must not be able to change.
class Outside : public test_support::OutsideFolder {
public:
    // Written on construction, so the file is in place before a case links to it and before Tree()
    // records the folder.
    Outside() { WriteFile(root() + "/precious.txt", "precious"); }
};

// Each case plants one arrangement of links, then tries an add that must fail with the exact
// message and leave both the collection and the outside folder as they were.
TEST(CollectionStore, AnAddThatWouldWriteOutsideOrOnNoCheatWritesNothing) {
    struct Case {
        const char* what;
        // Runs with the collection as the working folder, hence the relative paths; the argument
        // is the root of the outside folder.
        std::function<void(const std::string& outside)> plant;
        TMachineType type;
        const char* game;
        // The whole message, which names the path composed from the game as asked for, not the
        // link's target or its spelling on disk: "link" finds Link.vrl, yet the message says
        // link.vrl.
        const char* message;
    };
    const Case cases[] = {
        {"cheat file linked outside",
         [](const std::string& o) { fs::create_symlink(o + "/precious.txt", "Cheats/GB/Link.vrl"); },
         TMachineType::GB, "link", "Cannot create file Cheats\\GB\\link.vrl"},
        {"dangling link leading outside",
         [](const std::string& o) { fs::create_symlink(o + "/new.txt", "Cheats/GB/New.vrl"); },
         TMachineType::GB, "New", "Cannot create file Cheats\\GB\\New.vrl"},
        {"relative link climbing out",
         [](const std::string& o) {
             // A relative target is resolved from the folder holding the link, not from the
             // working folder, so the path is worked out from Cheats/PC. With the collection in
             // /tmp/c and the outside folder in /tmp/o it would be ../../../o/precious.txt.
             fs::create_symlink(fs::relative(o, "Cheats/PC").string() + "/precious.txt", "Cheats/PC/Up.vrl");
         },
         TMachineType::PC, "Up", "Cannot create file Cheats\\PC\\Up.vrl"},
        {"type folder linked outside",
         [](const std::string& o) {
             // fs::remove takes away a folder only while it is empty, so this must come before
             // anything is stored in Cheats/PC; it frees the name for the link.
             fs::remove("Cheats/PC");
             fs::create_symlink(o, "Cheats/PC");
         },
         TMachineType::PC, "X", "Cannot create file Cheats\\PC\\X.vrl"},
        {"Cheats folder linked to another disk",
         [](const std::string& o) {
             // A rename works within one file system, so the outside folder plays the part of the
             // other disk.
             fs::rename("Cheats", o + "/Cheats");
             fs::create_symlink(o + "/Cheats", "Cheats");
         },
         TMachineType::N64, "X", "Cannot create file Cheats\\N64\\X.vrl"},
        // Inside the collection, but where no cheat belongs.
        {"cheat file linked to another type's list",
         [](const std::string&) { fs::create_symlink("../../N64list.txt", "Cheats/PC/Planted.vrl"); },
         TMachineType::PC, "Planted", "Cannot create file Cheats\\PC\\Planted.vrl"},
        {"cheat file linked to a .vrl file beside the lists",
         [](const std::string&) {
             WriteFile("Notes.vrl", "notes");
             // The target is inside the collection and ends in .vrl; what rules it out is lying
             // above Cheats.
             fs::create_symlink("../../Notes.vrl", "Cheats/PC/Notes.vrl");
         },
         TMachineType::PC, "Notes", "Cannot create file Cheats\\PC\\Notes.vrl"},
        {"cheat file linked to a file under Cheats not named .vrl",
         [](const std::string&) {
             WriteFile("Cheats/PC/readme.txt", "read me");
             fs::create_symlink("readme.txt", "Cheats/PC/Readme.vrl");
         },
         TMachineType::PC, "Readme", "Cannot create file Cheats\\PC\\Readme.vrl"},
        {"sub-folder linked to the collection folder",
         [](const std::string&) { fs::create_symlink("../..", "Cheats/PC/Up"); }, TMachineType::PC,
         "Up\\Fresh", "Cannot create file Cheats\\PC\\Up\\Fresh.vrl"},
        {"type folder linked beside Cheats",
         [](const std::string&) {
             fs::create_directory("Elsewhere");
             fs::remove("Cheats/DC");
             // X.vrl does not exist yet, so the refusal has to come from where its folder leads.
             fs::create_symlink("../Elsewhere", "Cheats/DC");
         },
         TMachineType::DC, "X", "Cannot create file Cheats\\DC\\X.vrl"},
        // Checked before the cheat is written: no unlisted cheat is left behind.
        {"list file linked outside",
         [](const std::string& o) {
             fs::remove("pclist.txt");
             fs::create_symlink(o + "/precious.txt", "pclist.txt");
         },
         TMachineType::PC, "X", "Cannot create file pclist.txt"},
        {"list file linked to the cheat being added",
         [](const std::string&) {
             // The list and the new cheat become one file, so writing both would have one
             // overwrite the other.
             fs::rename("pclist.txt", "Cheats/PC/Foo.vrl");
             fs::create_symlink("Cheats/PC/Foo.vrl", "pclist.txt");
         },
         TMachineType::PC, "Foo", "Cannot create file pclist.txt"},
        {"list file linked into a type folder",
         [](const std::string&) {
             // The cheat added is Other, not Kept, so the refusal comes from where the list leads
             // and not from a clash with the cheat.
             fs::rename("GBList.txt", "Cheats/GB/Kept.vrl");
             fs::create_symlink("Cheats/GB/Kept.vrl", "GBList.txt");
         },
         TMachineType::GB, "Other", "Cannot create file GBlist.txt"},
    };
    for (const Case& c : cases) {
        const Outside outside;
        // Declared after the outside folder and so destroyed before it: the links go before their
        // targets.
        TempCollection collection;
        c.plant(outside.root());
        // Taken after planting, so the links and moved files count as the starting state and any
        // difference comes from the add.
        const auto inside_before = collection.Snapshot();
        const auto outside_before = outside.Tree();
        EXPECT_EQ(FailureMessage([&] { SaveNewCheat(c.type, c.game, "body"); }), c.message) << c.what;
        EXPECT_EQ(collection.Snapshot(), inside_before) << c.what;
        EXPECT_EQ(outside.Tree(), outside_before) << c.what;
    }
}

TEST(CollectionStore, LinksThatStayInsideAreWrittenThrough) {
    TempCollection collection;
    fs::create_directory("Lists");
    WriteFile("Lists/pc.txt", "A\r\n");
    fs::remove("pclist.txt");
    fs::create_symlink("Lists/pc.txt", "pclist.txt");
    WriteFile("Cheats/PC/Real.vrl", "old");
    fs::create_symlink("Real.vrl", "Cheats/PC/Alias.vrl");
    // Leads from one type's folder into another's: Cheats/GB/Shared/B.vrl is really
    // Cheats/PC/B.vrl.
    fs::create_symlink("../PC", "Cheats/GB/Shared");

    // Another game's cheat, another type's, and one named by the collection's own real path.
    WriteFile("Cheats/N64/Far.vrl", "far");
    fs::create_symlink("../N64/Far.vrl", "Cheats/PC/Near.vrl");
    WriteFile("Cheats/PC/Whole.vrl", "whole");
    fs::create_symlink(fs::canonical(".").string() + "/Cheats/PC/Whole.vrl", "Cheats/PC/Absolute.vrl");

    SaveNewCheat(TMachineType::PC, "Alias", "new");
    SaveNewCheat(TMachineType::GB, "Shared\\B", "b");
    SaveNewCheat(TMachineType::PC, "Near", "near");
    SaveNewCheat(TMachineType::PC, "Absolute", "abs");
    // The text is composed with the name asked for, Alias, although it lands in Real.vrl.
    EXPECT_EQ(ReadFile("Cheats/PC/Real.vrl"), ComposeCheatText("Alias", "new"));
    EXPECT_EQ(ReadFile("Cheats/PC/B.vrl"), ComposeCheatText("Shared\\B", "b"));
    EXPECT_EQ(ReadFile("Cheats/N64/Far.vrl"), ComposeCheatText("Near", "near"));
    EXPECT_EQ(ReadFile("Cheats/PC/Whole.vrl"), ComposeCheatText("Absolute", "abs"));
    // Names follow in the order of the adds. Shared\B is missing because it was added as a GB
    // game, even though its file lies in Cheats/PC.
    EXPECT_EQ(ReadFile("Lists/pc.txt"), "A\r\nAlias\r\nNear\r\nAbsolute\r\n");
    for (const char* link :
         {"pclist.txt", "Cheats/PC/Alias.vrl", "Cheats/PC/Near.vrl", "Cheats/PC/Absolute.vrl"}) {
        // is_symlink looks at the link itself, so this fails if a write put a plain file in its
        // place.
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "Near"), ComposeCheatText("Near", "near"));
}

TEST(CollectionStore, ReadsAndExportsMayGoOutside) {
    const Outside outside;
    TempCollection collection;
    fs::create_symlink(outside.root() + "/precious.txt", "Cheats/PC/Far.vrl");
    fs::remove("pclist.txt");
    fs::create_symlink(outside.root() + "/precious.txt", "pclist.txt");
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "Far"), "precious");
    // The list is the outside file itself: one line without a line end still gives one entry.
    EXPECT_EQ(ListEntries(TMachineType::PC), std::vector<std::string>{"precious"});
    ExportCheat("exported", outside.root() + "/export.cht");
    // The export holds the text exactly as passed, without what ComposeCheatText makes of a saved
    // cheat.
    EXPECT_EQ(ReadFile(outside.root() + "/export.cht"), "exported");
}

} // namespace
} // namespace vantorel
