// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_file.h"
#include "errors.h"
#include "game_list.h"
#include "temp_collection.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {
namespace {

using test_support::Exists;
using test_support::FailureMessage;
using test_support::ListEntries;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// The name goes in as it stands, even when empty or holding spaces and separators. Names are
// refused when the file is opened or created, not here.
TEST(CheatFileName, ComposesPrefixNameAndExtension) {
    EXPECT_EQ(CheatFileName(TMachineType::N64, "X"), "Cheats\\N64\\X.vrl");
    EXPECT_EQ(CheatFileName(TMachineType::PC, ""), "Cheats\\PC\\.vrl");
    EXPECT_EQ(CheatFileName(TMachineType::GB, " Odd \\ name "), "Cheats\\GB\\ Odd \\ name .vrl");
}

TEST(ComposeCheatText, NameFourEmptyLinesBodyAndABreak) {
    // Five CR LF follow the name: one ends its line and four make the empty lines. The closing CR
    // LF is added even when the body already ends in one, so "Y1\r\nY2\r\n" ends with an empty
    // line.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"X", "Y", "X\r\n\r\n\r\n\r\n\r\nY\r\n"},
        {"X", "Y1\r\nY2\r\n", "X\r\n\r\n\r\n\r\n\r\nY1\r\nY2\r\n\r\n"},
        {"X", "", "X\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"", "Y", "\r\n\r\n\r\n\r\n\r\nY\r\n"},
    };
    for (const auto& [name, body, text] : cases) {
        EXPECT_EQ(ComposeCheatText(name, body), text);
    }
}

TEST(LoadCheatText, NormalisesBreaksAndFindsNamesInAnyCase) {
    TempCollection collection;
    WriteFile("Cheats/N64/Lone.vrl", "Lone\n\nbody\n");
    WriteFile("Cheats/PC/UPPER.VRL", "upper\r\n");
    WriteFile("Cheats/PC/L\xC3\xA9gende.vrl", "accent"); // UTF-8 on disk
    EXPECT_EQ(LoadCheatText(TMachineType::N64, "Lone"), "Lone\r\n\r\nbody\r\n");
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "upper"), "upper\r\n");
    // The name arrives in Windows-1252, with É as the byte C9, while the disk holds é as C3 A9.
    // The lookup has to convert the name and fold case beyond ASCII. In such literals a hex escape
    // takes in every hex digit after it, so a letter from a to f must not follow directly.
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "L\xC9GENDE"), "accent"); // É folds to é
}

TEST(LoadCheatText, ReachesIntoSubFoldersByEitherSeparator) {
    TempCollection collection;
    ASSERT_EQ(::mkdir("Cheats/PC/Series", 0755), 0);
    WriteFile("Cheats/PC/Series/One.vrl", "one");
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "Series\\One"), "one");
    // Case is ignored in the folder part as well as in the file name.
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "series/ONE"), "one");
}

TEST(LoadCheatText, MissingOrRefusedNamesFailWithTheComposedPath) {
    TempCollection collection;
    // Lies two levels above Cheats/PC, exactly where "..\\..\\secret" and "../../secret" lead. If
    // the dots were followed, the load would succeed and no message would come back.
    WriteFile("secret.vrl", "outside the cheat folder");
    // The messages repeat the name with the separators the caller typed, not the path looked up on
    // disk.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Missing", "Cannot open file Cheats\\PC\\Missing.vrl"},
        {"", "Cannot open file Cheats\\PC\\.vrl"},
        {"..\\..\\secret", "Cannot open file Cheats\\PC\\..\\..\\secret.vrl"},
        {"../../secret", "Cannot open file Cheats\\PC\\../../secret.vrl"},
        {"a\\\\b", "Cannot open file Cheats\\PC\\a\\\\b.vrl"},
        {"what?", "Cannot open file Cheats\\PC\\what?.vrl"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(FailureMessage([name] { LoadCheatText(TMachineType::PC, name); }), message);
    }
}

TEST(LoadCheatText, RefusesCheatsThatAreNoRegularFileOrOverTheTextAreasCapacity) {
    TempCollection collection;
    // A device that never runs out of bytes: reading it to the end would not finish, so the file
    // type has to be checked behind the link.
    ASSERT_EQ(::symlink("/dev/zero", "Cheats/PC/Zero.vrl"), 0);
    WriteFile("Cheats/PC/Huge.vrl", "");
    // 64 GiB, computed as off_t because the shift would overflow an int. The size has to be tested
    // before the content is read into memory.
    ASSERT_EQ(::truncate("Cheats/PC/Huge.vrl", off_t{64} << 30), 0); // sparse: no room taken
    WriteFile("Cheats/PC/Over.vrl", "");
    // One byte over the limit, which pins the boundary itself.
    ASSERT_EQ(::truncate("Cheats/PC/Over.vrl", off_t{kMaxCheatBytes} + 1), 0);
    // A plain blocking open of a FIFO without a writer waits for one, so a load that did so would
    // hang here instead of failing.
    const test_support::IdleFifo fifo("Cheats/PC/Fifo.vrl");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Fifo", "Cannot open file Cheats\\PC\\Fifo.vrl"},
        {"Zero", "Cannot open file Cheats\\PC\\Zero.vrl"},
        {"Huge", "Text exceeds memo capacity"},
        {"Over", "Text exceeds memo capacity"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_EQ(FailureMessage([name] { LoadCheatText(TMachineType::PC, name); }), message) << name;
    }
}

class SaveNewCheatTest : public ::testing::Test {
protected:
    // Starts with six files, the empty pclist.txt among them. The counts of seven further down are
    // these six and one cheat.
    TempCollection collection;
};

TEST_F(SaveNewCheatTest, WritesTheCheatThenAppendsTheName) {
    WriteFile("pclist.txt", "A\r\nB");
    SaveNewCheat(TMachineType::PC, "Z", "code 1\r\ncode 2");
    EXPECT_EQ(ReadFile("Cheats/PC/Z.vrl"), "Z\r\n\r\n\r\n\r\n\r\ncode 1\r\ncode 2\r\n");
    // The list had no break at its end, so the new name gets none either. A list that is empty or
    // ends in CR LF gets one after the name.
    EXPECT_EQ(ReadFile("pclist.txt"), "A\r\nB\r\nZ");

    SaveNewCheat(TMachineType::PC, "Z", "new"); // no duplicate check: replaced and listed again
    EXPECT_EQ(ReadFile("Cheats/PC/Z.vrl"), "Z\r\n\r\n\r\n\r\n\r\nnew\r\n");
    EXPECT_EQ(ReadFile("pclist.txt"), "A\r\nB\r\nZ\r\nZ");
    EXPECT_EQ(ListEntries(TMachineType::PC), (std::vector<std::string>{"A", "B", "Z", "Z"}));
}

TEST_F(SaveNewCheatTest, GbWritesUnderItsFolderAndList) {
    SaveNewCheat(TMachineType::GB, "Pocket", "b");
    EXPECT_EQ(ReadFile("Cheats/GB/Pocket.vrl"), "Pocket\r\n\r\n\r\n\r\n\r\nb\r\n");
    EXPECT_EQ(ReadFile("GBList.txt"), "Pocket\r\n"); // dialog's "GBlist.txt" is the same file
    // Checks for the other spelling: a second file beside GBList.txt would split the list in two.
    EXPECT_FALSE(Exists("GBlist.txt"));
}

TEST_F(SaveNewCheatTest, KeepsTheListNameThatIsOnDisk) {
    ASSERT_EQ(::rename("pclist.txt", "PCLIST.TXT"), 0);
    // LF breaks only: adding a name rewrites the whole list, and the old lines come out with CR LF
    // too.
    WriteFile("PCLIST.TXT", "A\nB\n");
    SaveNewCheat(TMachineType::PC, "C", "c");
    EXPECT_EQ(ReadFile("PCLIST.TXT"), "A\r\nB\r\nC\r\n");
    EXPECT_FALSE(Exists("pclist.txt"));
    EXPECT_FALSE(Exists("Pclist.txt"));
    EXPECT_EQ(ListEntries(TMachineType::PC), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(SaveNewCheatTest, StoresAccentedNamesAsUtf8OnDisk) {
    SaveNewCheat(TMachineType::PC, "L\xE9gende", "b\xE9");
    // Only the file's name becomes UTF-8. The content, here and in the list, keeps the single byte
    // E9.
    EXPECT_EQ(ReadFile("Cheats/PC/L\xC3\xA9gende.vrl"), "L\xE9gende\r\n\r\n\r\n\r\n\r\nb\xE9\r\n");
    EXPECT_EQ(ReadFile("pclist.txt"), "L\xE9gende\r\n");
    EXPECT_EQ(LoadCheatText(TMachineType::PC, "L\xE9gende"), ReadFile("Cheats/PC/L\xC3\xA9gende.vrl"));
}

TEST_F(SaveNewCheatTest, EmptyNameListsAnEmptyEntryOrOnlyEndsTheLastLine) {
    SaveNewCheat(TMachineType::PC, "", "b");
    EXPECT_EQ(ReadFile("Cheats/PC/.vrl"), "\r\n\r\n\r\n\r\n\r\nb\r\n");
    // With an empty list the added break stands alone and counts as one empty entry.
    EXPECT_EQ(ReadFile("pclist.txt"), "\r\n");
    WriteFile("N64list.txt", "A");
    SaveNewCheat(TMachineType::N64, "", "b");
    // Here the break only ends the line of "A", so the list still has one entry.
    EXPECT_EQ(ReadFile("N64list.txt"), "A\r\n");
}

TEST_F(SaveNewCheatTest, StopsAtTheFirstFailingStep) {
    // `prepare` changes a new collection before the save, `game` is the name to save, and
    // `message` is the whole text expected from the failure.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string game;
        std::string message;
        bool cheat_written;
    };
    // The cases with a bad list also leave no cheat behind, so the list has to be read and checked
    // before the cheat is written. The list holding a NUL is given with its length, 7, since a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"missing list", [] { ::unlink("pclist.txt"); }, "G", "Cannot open file Pclist.txt", false},
        {"missing cheat folder", [] { ::rmdir("Cheats/PC"); }, "G", "Cannot create file Cheats\\PC\\G.vrl",
         false},
        {"missing sub-folder", [] {}, "No\\Such", "Cannot create file Cheats\\PC\\No\\Such.vrl", false},
        {"path leaving the folder", [] {}, "..\\G", "Cannot create file Cheats\\PC\\..\\G.vrl", false},
        {"missing sub-folder behind a run of separators", [] {}, "a\\\\G",
         "Cannot create file Cheats\\PC\\a\\\\G.vrl", false},
        {"refused character", [] {}, "G: the *", "Cannot create file Cheats\\PC\\G: the *.vrl", false},
        {"control character", [] {}, "G\tTab", "Cannot create file Cheats\\PC\\G\tTab.vrl", false},
        {"reserved device", [] {}, "con", "Cannot create file Cheats\\PC\\con.vrl", false},
        {"reserved device with extension", [] {}, "LPT3.old", "Cannot create file Cheats\\PC\\LPT3.old.vrl",
         false},
        {"level ending in a dot", [] {}, "Sub.\\G", "Cannot create file Cheats\\PC\\Sub.\\G.vrl", false},
        {"level ending in a space", [] {}, "Sub \\G", "Cannot create file Cheats\\PC\\Sub \\G.vrl", false},
        {"list holding a NUL", [] { WriteFile("pclist.txt", std::string("A\r\n\0B\r\n", 7)); }, "G",
         "List file Pclist.txt holds a NUL character", false},
        {"list that is a folder",
         [] {
             ::unlink("pclist.txt");
             ::mkdir("pclist.txt", 0755);
         },
         "G", "Cannot open file Pclist.txt", false},
    };
    for (const auto& c : cases) {
        // A new collection for each case, so what one `prepare` removes cannot affect the next.
        TempCollection fresh;
        WriteFile("pclist.txt", "A\r\n");
        c.prepare();
        // Taken after `prepare`, so the comparison shows only what the save itself changed.
        const auto before = fresh.Snapshot();
        EXPECT_EQ(FailureMessage([&] { SaveNewCheat(TMachineType::PC, c.game, "body"); }), c.message)
            << c.name;
        EXPECT_EQ(fresh.Snapshot(), before) << c.name;
    }
}

// Windows reads a run of separators as one: such a name is stored one level per run, in a
// sub-folder that must exist, and listed as it was typed.
TEST_F(SaveNewCheatTest, ARunOfSeparatorsReachesTheSubFolderOnce) {
    // The leading dot is part of the folder's name. Such a level is accepted, unlike one that ends
    // in a dot.
    ASSERT_EQ(::mkdir("Cheats/PSX2/.sky", 0755), 0);
    const std::string name = ".sky//Gate (Nordland)";
    SaveNewCheat(TMachineType::PSX2, name, "b");
    EXPECT_EQ(ReadFile("Cheats/PSX2/.sky/Gate (Nordland).vrl"), ComposeCheatText(name, "b"));
    // The list keeps both slashes, although the file lies one folder down.
    EXPECT_EQ(ListEntries(TMachineType::PSX2), std::vector<std::string>{name});
    // Two backslashes and a slash are one run as well, so this reaches the same file.
    EXPECT_EQ(LoadCheatText(TMachineType::PSX2, ".sky\\\\/Gate (Nordland)"), ComposeCheatText(name, "b"));
}

TEST_F(SaveNewCheatTest, RefusesEveryNameWindowsReservesForADevice) {
    // B9, B2 and B3 are the superscript digits 1, 2 and 3 in Windows-1252, which Windows treats
    // like plain digits after COM and LPT. The name is judged without regard to case, up to its
    // first dot and without the spaces before it: "nul  .a.b" counts as "nul".
    for (const std::string_view name : {"COM\xB9", "lpt\xB2.txt", "Com\xB3", "COM0", "lpt0.x", "CONIN$",
                                        "conout$.log", "CON .txt", "nul  .a.b"}) {
        const auto before = collection.Snapshot();
        EXPECT_EQ(FailureMessage([name] { SaveNewCheat(TMachineType::PC, name, "x"); }),
                  "Cannot create file Cheats\\PC\\" + std::string(name) + ".vrl")
            << name;
        EXPECT_EQ(collection.Snapshot(), before) << name;
    }
}

// Each name misses a rule narrowly: COM10 has two digits, B4 is the byte after superscript 3,
// CONIN lacks its dollar sign, and "..Dots first" begins with dots but is not a level that leads
// upwards.
TEST_F(SaveNewCheatTest, AcceptsNamesThatAreOnlyNearTheRules) {
    for (const std::string_view name :
         {"Console", "COM10", "LPT\xB4", "CONIN", "AUXILIARY", "..Dots first", "a.b.c", " lead", "COM 1"}) {
        // An empty message means that nothing was thrown.
        EXPECT_EQ(FailureMessage([name] { SaveNewCheat(TMachineType::DC, name, "x"); }), "") << name;
    }
    // One entry for each of the nine names, so none was refused or listed twice.
    EXPECT_EQ(ListEntries(TMachineType::DC).size(), 9u);
}

TEST_F(SaveNewCheatTest, ReadOnlyListAtStepThreeKeepsTheCheatAndTheList) {
    WriteFile("pclist.txt", "A\r\n");
    // Mode bits do not stop root, so the save below goes through RunUnprivileged.
    ASSERT_EQ(::chmod("pclist.txt", 0444), 0);
    const std::string message =
        test_support::RunUnprivileged(collection, [] { SaveNewCheat(TMachineType::PC, "G", "b"); });
    // Names the file as spelled on disk, whereas a list that cannot be opened is reported as
    // "Pclist.txt".
    EXPECT_EQ(message, "Cannot create file pclist.txt");
    // This cheat replaced nothing, so there is no older one to bring back and the new file stays.
    EXPECT_EQ(ReadFile("Cheats/PC/G.vrl"), "G\r\n\r\n\r\n\r\n\r\nb\r\n");
    EXPECT_EQ(ReadFile("pclist.txt"), "A\r\n");
}

// The old cheat is kept aside while the list is written, and comes back when that fails.
TEST_F(SaveNewCheatTest, AFailedListWriteRestoresTheCheatItReplaced) {
    const std::string old_cheat = "Old\r\nprecious\r\n";
    struct Case {
        const char* what;
        // Sets up the failure, runs the save and returns its message.
        std::function<std::string(const TempCollection&)> add;
        const char* message;
    };
    const Case cases[] = {
        {"read-only list",
         [](const TempCollection& c) {
             // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
             // returning a string does not allow.
             EXPECT_EQ(::chmod("pclist.txt", 0444), 0);
             // The name is "old" while the file is Old.vrl: the save has to find and replace that
             // file despite the case, and bring it back under its own spelling.
             return test_support::RunUnprivileged(c, [] { SaveNewCheat(TMachineType::PC, "old", "new"); });
         },
         "Cannot create file pclist.txt"},
        {"list past the file-size limit",
         [](const TempCollection&) {
             // The new cheat is far below 5,000 bytes and the list above it, so the failure comes
             // only after the cheat has been replaced.
             WriteFile("pclist.txt", std::string(6000, 'L'));
             return test_support::RunWithFileSizeLimit(5000,
                                                       [] { SaveNewCheat(TMachineType::PC, "old", "new"); });
         },
         "Stream write error"},
    };
    for (const auto& [what, add, expected] : cases) {
        TempCollection fresh;
        WriteFile("pclist.txt", "Old\r\n");
        WriteFile("Cheats/PC/Old.vrl", old_cheat);
        // Differs from the 0644 a new file gets under the common umask 022, so a restored file
        // that lost its mode would be noticed.
        ASSERT_EQ(::chmod("Cheats/PC/Old.vrl", 0640), 0);
        EXPECT_EQ(add(fresh), expected) << what;
        auto after = fresh.Snapshot();
        EXPECT_EQ(after["Cheats/PC/Old.vrl"], old_cheat) << what;
        EXPECT_EQ(after.size(), 7u) << what << ": no backup or other file left";
        struct stat st {};
        ASSERT_EQ(::stat("Cheats/PC/Old.vrl", &st), 0);
        // The mask leaves out the file type, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
    }

    // Once the list is written the backup goes.
    WriteFile("Cheats/PC/Old.vrl", old_cheat);
    SaveNewCheat(TMachineType::PC, "Old", "new");
    EXPECT_EQ(ReadFile("Cheats/PC/Old.vrl"), ComposeCheatText("Old", "new"));
    EXPECT_EQ(collection.Snapshot().size(), 7u);
}

// Where no second hard link can be made (vfat, exFAT: EPERM), the old cheat is kept as a copy.
// Here the old cheat is at the file system's link limit, which link() refuses alike (EMLINK).
TEST_F(SaveNewCheatTest, WithoutHardLinksTheOldCheatIsKeptAsACopy) {
    const std::string old_cheat = "Old\r\nprecious\r\n";
    // A backup is made in both rounds: one has to bring it back, the other has to remove it.
    for (const bool list_fails : {true, false}) {
        SCOPED_TRACE(list_fails ? "list write fails" : "list written");
        TempCollection fresh;
        // 6,000 bytes exceed the limit of 5,000 set below, while the short list stays within it.
        WriteFile("pclist.txt", list_fails ? std::string(6000, 'L') : "Old\r\n");
        WriteFile("Cheats/PC/Old.vrl", old_cheat);
        ASSERT_EQ(::chmod("Cheats/PC/Old.vrl", 0640), 0);
        std::filesystem::create_directory("links");
        int error = 0;
        // Adds links until link() refuses. `error` stays 0 while they succeed, and the cap ends
        // the loop on file systems that allow more.
        for (int i = 0; error == 0 && i < 66000; ++i) {
            error = ::link("Cheats/PC/Old.vrl", ("links/" + std::to_string(i)).c_str()) == 0 ? 0 : errno;
        }
        // Reached with 0 when the cap came first, or with another error. The skip leaves the whole
        // test, not just this round.
        if (error != EMLINK) {
            GTEST_SKIP() << "no link limit of at most 66,000 here (ext4: 65,000; btrfs: 65,535)";
        }
        const std::string message =
            test_support::RunWithFileSizeLimit(5000, [] { SaveNewCheat(TMachineType::PC, "Old", "new"); });
        // Has to come before the snapshot, which would otherwise count the links too.
        std::filesystem::remove_all("links");
        auto after = fresh.Snapshot();
        EXPECT_EQ(after.size(), 7u) << "no backup or other file left";
        if (!list_fails) {
            EXPECT_EQ(message, "");
            EXPECT_EQ(after["Cheats/PC/Old.vrl"], ComposeCheatText("Old", "new"));
            EXPECT_EQ(after["pclist.txt"], "Old\r\nOld\r\n");
            continue;
        }
        EXPECT_EQ(message, "Stream write error");
        EXPECT_EQ(after["Cheats/PC/Old.vrl"], old_cheat);
        struct stat st {};
        ASSERT_EQ(::stat("Cheats/PC/Old.vrl", &st), 0);
        // A hard link shares the file's mode, but a copy is a new file, so the mode has to be
        // carried over separately.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

TEST_F(SaveNewCheatTest, ReadOnlyCheatAtStepTwoWritesNothing) {
    WriteFile("Cheats/PC/G.vrl", "old");
    // Where the folder is writable, a rename would replace even a read-only file, so the file's
    // own mode has to be respected for this save to fail.
    ASSERT_EQ(::chmod("Cheats/PC/G.vrl", 0444), 0);
    const auto before = collection.Snapshot();
    const std::string message =
        test_support::RunUnprivileged(collection, [] { SaveNewCheat(TMachineType::PC, "G", "b"); });
    EXPECT_EQ(message, "Cannot create file Cheats\\PC\\G.vrl");
    // The list is unchanged as well: the failing cheat write comes before it.
    EXPECT_EQ(collection.Snapshot(), before);
}

TEST_F(SaveNewCheatTest, FullDiskAtEitherWriteKeepsTheOldFile) {
    // Twice the limit set below, so the cheat itself cannot be written and the list is not
    // reached.
    const std::string big_body(100000, 'x');
    WriteFile("pclist.txt", "A\r\n");
    WriteFile("Cheats/PC/G.vrl", "old cheat");
    auto before = collection.Snapshot();
    EXPECT_EQ(
        test_support::RunWithFileSizeLimit(50000, [&] { SaveNewCheat(TMachineType::PC, "G", big_body); }),
        "Stream write error");
    EXPECT_EQ(collection.Snapshot(), before);

    // The cheat fits, the list does not: a new cheat stays written, the list whole.
    const std::string long_list(60000, 'L');
    // Longer than the limit, so this relies on the limit ending with the call above.
    WriteFile("pclist.txt", long_list);
    before = collection.Snapshot();
    EXPECT_EQ(
        test_support::RunWithFileSizeLimit(50000, [&] { SaveNewCheat(TMachineType::PC, "H", "small"); }),
        "Stream write error");
    // A list cut at 50,000 bytes would show here: the old content has to survive until the new one
    // is completely written.
    EXPECT_EQ(ReadFile("pclist.txt"), long_list);
    EXPECT_EQ(ReadFile("Cheats/PC/H.vrl"), "H\r\n\r\n\r\n\r\n\r\nsmall\r\n");
}

} // namespace
} // namespace vantorel
