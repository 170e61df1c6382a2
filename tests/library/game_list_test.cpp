// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_file.h"
#include "collection_store.h"
#include "errors.h"
#include "game_list.h"
#include "temp_collection.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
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

// The list text an add of `name` would write, read and appended as the add does; writes nothing.
std::string AppendedText(TMachineType type, std::string_view name) {
    // Reading happens in the constructor of `update` and appending changes its text in memory;
    // `Write` is not called here, so the list on disk keeps its bytes. The result is copied into
    // its own string because `update` ends when this function returns.
    const CollectionStore store;
    GameListUpdate update(store, type);
    update.AppendGameName(name);
    return std::string(update.text());
}

// Runs only the constructors, as that is where an add reads the list and where a list that cannot
// be read throws. The callers check the message of that exception.
void ReadForAnAdd(TMachineType type) {
    const CollectionStore store;
    const GameListUpdate update(store, type);
}

TEST(ReadListFile, GivesEntriesInFileOrder) {
    TempCollection collection;
    // The last case needs its explicit length: a view made from the bare literal would end at the
    // NUL. Entries stop at that NUL, so "B" is the last one and "C" never appears. A break at the
    // very end adds no entry, while two breaks in a row give an empty one.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"", {}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"b\r\nA\r\nc", {"b", "A", "c"}},
        {"one\ntwo\n", {"one", "two"}},
        {std::string_view("A\r\nB\0C\r\n", 9), {"A", "B"}},
    };
    for (const auto& [bytes, entries] : cases) {
        WriteFile("N64list.txt", bytes);
        EXPECT_EQ(ListEntries(TMachineType::N64), entries);
    }
}

TEST(LoadGameList, MissingListFailsWithTheMainWindowName) {
    // With `false` the collection starts without list files, which these messages depend on.
    TempCollection collection(false);
    const std::pair<TMachineType, std::string_view> cases[] = {
        {TMachineType::PC, "Cannot open file pclist.txt"},
        {TMachineType::N64, "Cannot open file N64list.txt"},
        {TMachineType::GB, "Cannot open file GBList.txt"},
    };
    for (const auto& [type, message] : cases) {
        EXPECT_EQ(FailureMessage([type] { LoadGameList(type, 10); }), message);
    }
    EXPECT_FALSE(Exists("pclist.txt")); // a missing list is never created
}

TEST(LoadGameList, RefusesListsThatAreNoRegularFileOrTooLarge) {
    TempCollection collection;
    // Each of these could hang a reader or fill its memory if it were opened and read without a
    // check: a FIFO waits for a writer and /dev/zero never ends. The 64 GiB file is a hole that
    // takes up next to no disk space; `off_t{64}` makes the shift happen in the wide type, as 64
    // << 30 does not fit an int. The last case is the smallest size that must be refused.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"FIFO", [] { ::unlink("pclist.txt"), ::mkfifo("pclist.txt", 0644); }},
        {"link to /dev/zero", [] { ::unlink("pclist.txt"), ::symlink("/dev/zero", "pclist.txt"); }},
        {"sparse 64 GiB", [] { ::truncate("pclist.txt", off_t{64} << 30); }},
        {"one byte over the bound", [] { ::truncate("pclist.txt", off_t{kMaxListBytes} + 1); }},
    };
    for (const auto& [what, prepare] : cases) {
        WriteFile("pclist.txt", "");
        prepare();
        std::optional<test_support::IdleFifo> release; // lets a reader that waits for a writer go on
        // The `string_view` makes this compare characters; two plain `const char*` would compare
        // addresses.
        if (what == std::string_view("FIFO")) {
            ::unlink("pclist.txt");
            release.emplace("pclist.txt");
        }
        // A display read and an add refuse the same file but name it differently, "pclist.txt"
        // here and "Pclist.txt" below, so each message is held to its own spelling.
        EXPECT_EQ(FailureMessage([] { LoadGameList(TMachineType::PC, 10); }), "Cannot open file pclist.txt")
            << what;
        EXPECT_EQ(FailureMessage([] { ReadForAnAdd(TMachineType::PC); }), "Cannot open file Pclist.txt")
            << what;
        // The name is cleared at the end of each round, so that the next `WriteFile` makes a new
        // regular file instead of meeting the FIFO or the link to /dev/zero that still stands
        // there.
        release.reset();
        ::unlink("pclist.txt");
    }
}

// Row numbers follow the display order, not the order in the file, so the result can be compared
// with the sorted names directly.
std::vector<std::string> Shown(const ShownGameList& list) {
    std::vector<std::string> names;
    for (std::size_t row = 0; row < list.size(); ++row) {
        names.emplace_back(list[row]);
    }
    return names;
}

TEST(LoadGameList, GivesTheFilesEntriesInDisplayOrder) {
    TempCollection collection;
    const std::string long_name(5000, 'z');
    // The last case shows that the order is not by byte value: 0xC9 is greater than 'z' (0x7A),
    // yet that name comes right after "Ete" and before the long one. Empty entries are kept and
    // sort first.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"A\r\n\r\nB", {"", "A", "B"}},
        {"b\r\nA\r\nc", {"A", "b", "c"}},
        {"one\ntwo\rthree\n\rfour\r\n", {"", "four", "one", "three", "two"}},
        {std::string("B\r\nA\0C\r\n", 9), {"A", "B"}},
        {long_name + "\r\n\xC9t\xE9\r\nEte", {"Ete", "\xC9t\xE9", long_name}},
    };
    for (const auto& [bytes, shown] : cases) {
        WriteFile("N64list.txt", bytes);
        const ShownGameList list = LoadGameList(TMachineType::N64, 100);
        EXPECT_EQ(Shown(list), shown);
        EXPECT_FALSE(list.cut());
    }
}

TEST(LoadGameList, TakesTheFirstEntriesInTheFileUpToTheCapacity) {
    TempCollection collection;
    WriteFile("pclist.txt", "e\r\nd\r\nc\r\nb\r\na\r\n");
    // The capacity is applied in file order, before sorting: of e, d, c, b, a the first three are
    // e, d, c, shown as c, d, e. Sorting first would have given a, b, c.
    const ShownGameList three = LoadGameList(TMachineType::PC, 3);
    EXPECT_EQ(Shown(three), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_TRUE(three.cut());
    // A capacity equal to the number of entries leaves nothing out, so the list does not count as
    // cut.
    const ShownGameList five = LoadGameList(TMachineType::PC, 5);
    EXPECT_EQ(Shown(five), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(five.cut());
}

TEST(LoadGameList, FindsTheListWhateverItsCaseOnDisk) {
    TempCollection collection(false);
    WriteFile("PCLIST.TXT", "Upper\r\n");
    WriteFile("gblist.txt", "Lower\r\n");
    EXPECT_EQ(ListEntries(TMachineType::PC), std::vector<std::string>{"Upper"});
    EXPECT_EQ(ListEntries(TMachineType::GB), std::vector<std::string>{"Lower"});
    EXPECT_EQ(AppendedText(TMachineType::PC, "X"), "Upper\r\nX\r\n");
    EXPECT_EQ(AppendedText(TMachineType::GB, "X"), "Lower\r\nX\r\n");
}

// Names that differ only in case: the first in byte order is the list, for every read and write.
TEST(ListFile, EveryReadAndWriteUsesTheFirstNameInByteOrder) {
    TempCollection collection(false);
    WriteFile("Pclist.txt", "exact for the dialog\r\n");
    WriteFile("PClist.txt", "third\r\n");
    WriteFile("PCLIST.txt", "first\r\n"); // "PCLIST" < "PClist" < "Pclist" in byte order
    const CollectionStore store;
    // The filter accepts every name, so the choice between the three spellings is left to
    // `FindListFile`. It returns an index into this snapshot, which `Name` turns back into the
    // spelling on disk.
    const FolderSnapshot folder = ReadFolder(store.root(), [](const ScannedName&) { return true; });
    const std::optional<std::uint32_t> found = FindListFile(folder, TMachineType::PC);
    // Must be an ASSERT: the next line dereferences `found`, which is undefined for an empty
    // optional.
    ASSERT_TRUE(found);
    EXPECT_EQ(folder.Name(*found), "PCLIST.txt");
    // The name passed in is not the one returned: the result carries the spelling found on disk.
    EXPECT_EQ(ReadListFile(store, TMachineType::PC, "pclist.txt").name, "PCLIST.txt");
    EXPECT_EQ(ListEntries(TMachineType::PC), std::vector<std::string>{"first"});
    EXPECT_EQ(AppendedText(TMachineType::PC, "X"), "first\r\nX\r\n");
}

TEST(ListFile, AnAddWritesBackTheFileItReadAndLosesNoName) {
    TempCollection collection;
    WriteFile("pclist.txt", "Old1\r\nOld2\r\n");
    // 'P' (0x50) sorts before 'p' (0x70), so this empty file is the list and the one with the two
    // old names is not. Reading one and writing the other would replace Old1 and Old2 with a lone
    // "New".
    WriteFile("PCLIST.TXT", "");
    SaveNewCheat(TMachineType::PC, "New", "n");
    EXPECT_EQ(ReadFile("PCLIST.TXT"), "New\r\n");
    EXPECT_EQ(ReadFile("pclist.txt"), "Old1\r\nOld2\r\n");
    EXPECT_EQ(ListEntries(TMachineType::PC), std::vector<std::string>{"New"});
}

TEST(ListFile, AWriteAfterTheFileWentMakesItAgainUnderItsName) {
    TempCollection collection(false);
    WriteFile("PCLIST.TXT", "A\r\n");
    const CollectionStore store;
    {
        // The update remembers the name it read. Although that file is gone and another spelling
        // has appeared by the time of `Write`, the text read ("A") plus "B" goes back under
        // PCLIST.TXT and the newcomer keeps its bytes.
        GameListUpdate update(store, TMachineType::PC);
        EXPECT_EQ(update.read().name, "PCLIST.TXT");
        ASSERT_EQ(::unlink("PCLIST.TXT"), 0);
        WriteFile("pclist.txt", "someone else's\r\n");
        update.AppendGameName("B");
        update.Write();
    }
    EXPECT_EQ(ReadFile("PCLIST.TXT"), "A\r\nB\r\n");
    EXPECT_EQ(ReadFile("pclist.txt"), "someone else's\r\n");

    GameListUpdate update(store, TMachineType::PC);
    ASSERT_EQ(::unlink("PCLIST.TXT"), 0);
    // A folder under the remembered name makes the write fail. The message then gives the list's
    // usual spelling, not the one on disk, and the folder stays.
    ASSERT_EQ(::mkdir("PCLIST.TXT", 0755), 0);
    update.AppendGameName("C");
    EXPECT_EQ(FailureMessage([&] { update.Write(); }), "Cannot create file pclist.txt");
    EXPECT_TRUE(std::filesystem::is_directory("PCLIST.TXT"));
}

TEST(AppendGameName, AppendsByTheLineRulesAndWritesNothing) {
    TempCollection collection;
    // Lone LFs become CR LF before the name is added, so "A\nB\n" counts as ending with a break.
    // Without a final break the name gets one before it but none after it, and an empty name then
    // only closes the last line. Names already listed are added again.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"", "Z", "Z\r\n"},
        {"A\r\nB", "Z", "A\r\nB\r\nZ"},
        {"A\r\nB\r\n", "Z", "A\r\nB\r\nZ\r\n"},
        {"A\nB\n", "Z", "A\r\nB\r\nZ\r\n"},
        {"A\r\n", "A", "A\r\nA\r\n"},
        {"A", "", "A\r\n"},
    };
    for (const auto& [before, name, after] : cases) {
        WriteFile("pclist.txt", before);
        EXPECT_EQ(AppendedText(TMachineType::PC, name), after);
        EXPECT_EQ(ReadFile("pclist.txt"), before);
    }
}

TEST(AppendGameName, MissingListFailsWithTheDialogName) {
    TempCollection collection(false);
    // The PC list is spelled "Pclist.txt" here, while `LoadGameList` reports the same absent list
    // as "pclist.txt".
    EXPECT_EQ(FailureMessage([] { ReadForAnAdd(TMachineType::PC); }), "Cannot open file Pclist.txt");
    EXPECT_EQ(FailureMessage([] { ReadForAnAdd(TMachineType::PSX2); }), "Cannot open file PSX2list.txt");
}

} // namespace
} // namespace vantorel
