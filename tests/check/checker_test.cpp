// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's findings, one fixture collection per kind, the parts that must exist, --relist,
// and that a check writes nothing.
#include "cheat_file.h"
#include "check_helpers.h"
#include "checker.h"
#include "errors.h"
#include "game_list.h"
#include "leftover_files.h"
#include "report.h"
#include "temp_collection.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::check {
namespace {

using test_support::AllFindings;
using test_support::KindsOf;
using test_support::MakeFolder;
using test_support::Of;
using test_support::WriteCheat;
using test_support::WriteList;
using vantorel::test_support::ListEntries;
using vantorel::test_support::ReadFile;
using vantorel::test_support::TempCollection;
using K = FindingKind;
using namespace std::string_view_literals;

// Builds small collections on disk, runs the checker over them and compares the kinds, order, line
// numbers, paths and messages of the findings with literal expectations. A test creates its
// TempCollection before it writes fixtures, since the relative paths resolve inside that
// collection. Checks run on one thread unless a test is about threads. The relist tests hand the
// report of an earlier check to Relist, which updates it in place, and then look at both the
// report and the disk. Several tests also load or save through the library, which ties the
// checker's verdict to what the program does with the same files.
constexpr auto PC = TMachineType::PC;
constexpr auto N64 = TMachineType::N64;

// One thread gives the report of a check in turn, which the thread tests below use as their
// reference.
Report Check() {
    return CheckCollection({.threads = 1});
}

// A collection that holds every kind of finding, for the tests that look at all of them.
void MakeMessyCollection() {
    WriteList("pclist.txt", "Ashen\r\nGone\nAshen\r\n\r\nWhat?\r\nashen\r\nB\0C\r\nD\r\n"sv);
    WriteCheat("Cheats/PC/Ashen.vrl");
    WriteCheat("Cheats/PC/What?.vrl");
    WriteCheat("Cheats/PC/D.vrl");
    WriteCheat("Cheats/PC/B.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    // These two names need a file system that tells case apart; elsewhere the second write would
    // land in the first file.
    WriteCheat("Cheats/PC/Twin.vrl");
    WriteCheat("Cheats/PC/TWIN.vrl");
    WriteList("N64list.txt", "Moss Kart\r\n");
    WriteCheat("Cheats/N64/Moss Kart.vrl");
    WriteCheat("Cheats/N64/Series/Part Two.vrl");
    WriteCheat("Cheats/N64/L\xC3\xA9gende.vrl");
}

// A default TempCollection has its lists and folders in place but no entries. The six type reports
// are there all the same, so a type without games still appears in the report.
TEST(Check, AnEmptyCollectionIsClean) {
    TempCollection collection;
    const Report report = Check();
    ASSERT_TRUE(report.Checked());
    EXPECT_EQ(report.types.size(), 6u);
    EXPECT_EQ(report.FindingCount(), 0u);
    EXPECT_EQ(ExitStatus(report), 0);
}

TEST(Check, ACollectionMadeByTheLibraryIsClean) {
    TempCollection collection;
    MakeFolder("Cheats/PC/Series");
    SaveNewCheat(PC, "Ashen Tower", "body");
    SaveNewCheat(PC, "L\xE9gende de Brumeval", "accent"); // UTF-8 on disk, Windows-1252 in the list
    SaveNewCheat(PC, "Series\\Part Two", "sub-folder");
    SaveNewCheat(N64, "Moss Kart", "");
    WriteCheat("Cheats/N64/STARWELL.VRL"); // listed in another case: the case-insensitive rule reaches it
    // This replaces the whole list, including the entry that SaveNewCheat just added, so Moss Kart
    // has to be named again beside starwell.
    WriteList("N64list.txt", "Moss Kart\r\nstarwell\r\n");
    WriteList("psxlist.txt", "Ice Fang\nEmber\n"); // lone LF throughout is a valid list
    WriteCheat("Cheats/PSX/Ice Fang.vrl");
    WriteCheat("Cheats/PSX/Ember.vrl");
    WriteCheat("Cheats/PC/notes.txt"); // not a cheat file: not counted, not an orphan

    const Report report = Check();
    EXPECT_EQ(report.FindingCount(), 0u) << FormatText(report);
    EXPECT_EQ(Of(report, PC).listed, 3u);
    // Three saved cheats are counted, one of them in the sub-folder; notes.txt would make it four
    // if the extension were not looked at.
    EXPECT_EQ(Of(report, PC).cheat_files, 3u);
    EXPECT_EQ(Of(report, N64).cheat_files, 2u);
    EXPECT_EQ(ExitStatus(report), 0);
}

TEST(Check, ListedGameWithoutCheatFileIsMissing) {
    TempCollection collection;
    WriteList("pclist.txt", "Here\r\nGone\r\nSeries\\Gone Too\r\n");
    WriteCheat("Cheats/PC/Here.vrl");
    // A path that exists is not enough: the entry counts as missing because a folder cannot be
    // opened as a cheat, and the message says so instead of claiming that nothing is there.
    MakeFolder("Cheats/PC/Gone.vrl"); // a folder where the file should be

    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::Missing, K::Missing}));
    EXPECT_EQ(pc.findings[0].lines, std::vector<std::size_t>{2});
    EXPECT_EQ(pc.findings[0].names, std::vector<std::string>{"Gone"});
    EXPECT_EQ(pc.findings[0].message, "line 2 \"Gone\": its cheat file Cheats/PC/Gone.vrl is a folder");
    EXPECT_EQ(pc.findings[1].paths, std::vector<std::string>{"Cheats/PC/Series/Gone Too.vrl"});
    EXPECT_EQ(pc.findings[1].message,
              "line 3 \"Series\\Gone Too\": no cheat file Cheats/PC/Series/Gone Too.vrl");
    EXPECT_EQ(ExitStatus(report), 1);
}

TEST(Check, AListLevelMatchesWhatTheProgramWouldOpenThere) {
    TempCollection collection;
    WriteList("pclist.txt", "SUB\\x\r\nsub\\x\r\n");
    WriteCheat("Cheats/PC/sub/x.vrl");
    // The level SUB matches this plain file exactly, so the search does not fall back to the
    // folder sub, and SUB\x cannot be opened although sub/x.vrl exists. The entry sub\x matches
    // the folder exactly and loads.
    WriteCheat("Cheats/PC/SUB", "not a folder, not a cheat"); // the exact name wins
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::Missing, K::CaseDuplicate, K::CaseClash})) << FormatText(report);
    EXPECT_EQ(pc.findings[0].lines, std::vector<std::size_t>{1});
    // The library has to agree with the checker entry by entry: the one reported missing throws,
    // the other one loads.
    EXPECT_THROW(LoadCheatText(PC, "SUB\\x"), CannotOpenFile);
    EXPECT_EQ(LoadCheatText(PC, "sub\\x"), "cheat\r\n");
}

TEST(Check, CheatFileThatNoEntryReachesIsAnOrphanWithItsGameName) {
    TempCollection collection;
    WriteList("N64list.txt", "Listed\r\n");
    WriteCheat("Cheats/N64/Listed.vrl");
    // The extension is matched without regard to case, so .VRL makes this a cheat file, and the
    // game name drops it.
    WriteCheat("Cheats/N64/Lost.VRL");
    WriteCheat("Cheats/N64/Series/Part Two.vrl");
    WriteCheat("Cheats/N64/L\xC3\xA9gende.vrl");

    const Report report = Check();
    const TypeReport& n64 = Of(report, N64);
    ASSERT_EQ(KindsOf(n64), (std::vector{K::Orphan, K::Orphan, K::Orphan}));
    // In byte order of their paths; names are Windows-1252, sub-folders joined by "\".
    EXPECT_EQ(n64.findings[0].names, std::vector<std::string>{"Lost"});
    EXPECT_EQ(n64.findings[0].paths, std::vector<std::string>{"Cheats/N64/Lost.VRL"});
    // The second byte decides between the first two: the o of Lost is 6F and the first byte of the
    // accented letter is C3, so Lost comes first. The name holds that letter as the single byte
    // E9, while the path and the message keep the two UTF-8 bytes.
    EXPECT_EQ(n64.findings[1].names, std::vector<std::string>{"L\xE9gende"});
    EXPECT_EQ(n64.findings[1].message,
              "Cheats/N64/L\xC3\xA9gende.vrl: game \"L\xC3\xA9gende\" is not listed");
    EXPECT_EQ(n64.findings[2].names, std::vector<std::string>{"Series\\Part Two"});
    for (const Finding& f : n64.findings) {
        EXPECT_TRUE(f.relistable) << f.message;
    }
}

TEST(Check, OrphansThatRelistCannotMend) {
    TempCollection collection;
    WriteCheat("Cheats/GB/\xE3\x83\x9D.vrl"); // U+30DD: no Windows-1252 name can reach it
    WriteCheat("Cheats/GB/bad\xFF.vrl");      // not UTF-8 at all
    WriteCheat("Cheats/GB/.vrl");             // the empty game name
    // A "\\" in a name on disk: a list entry "a\\b" would mean the folder a, so none reaches it.
    std::filesystem::create_directories("Cheats/GB/x\\y");
    WriteCheat("Cheats/GB/a\\b.vrl");
    // The reason also applies when the backslash is in the name of a folder on the way and not in
    // the file's own name.
    WriteCheat("Cheats/GB/x\\y/z.vrl");
    const Report report = Check();
    const TypeReport& gb = Of(report, TMachineType::GB);
    ASSERT_EQ(KindsOf(gb), (std::vector{K::Orphan, K::Orphan, K::Orphan, K::Orphan, K::Orphan}));
    // Keyed by path, so the reasons can be compared without fixing the order in which the five
    // orphans are reported.
    std::map<std::string, std::string> because;
    for (const Finding& f : gb.findings) {
        EXPECT_FALSE(f.relistable) << f.message;
        because[f.paths.at(0)] = f.not_relistable_because;
    }
    EXPECT_EQ(because["Cheats/GB/.vrl"], "its game name is empty");
    // Byte FF is Windows-1252 text, but names on disk are read as UTF-8.
    EXPECT_EQ(because["Cheats/GB/bad\xFF.vrl"],
              "its name on disk is not UTF-8, so no list entry can name it");
    EXPECT_EQ(because["Cheats/GB/\xE3\x83\x9D.vrl"],
              "its name on disk holds a character that Windows-1252 does not have");
    const std::string separator =
        "its name on disk holds a \\, which a list entry reads as a folder separator";
    EXPECT_EQ(because["Cheats/GB/a\\b.vrl"], separator);
    EXPECT_EQ(because["Cheats/GB/x\\y/z.vrl"], separator);
    EXPECT_NE(std::find_if(gb.findings.begin(), gb.findings.end(),
                           [](const Finding& f) {
                               // The message shows the stray byte as the four characters \xFF,
                               // while the finding's path above keeps the raw byte.
                               return f.message == "Cheats/GB/bad\\xFF.vrl: no list entry can reach it";
                           }),
              gb.findings.end());
}

TEST(Check, NameListedMoreThanOnce) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\nB\r\nA\r\nA\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/B.vrl");
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), std::vector{K::Duplicate});
    EXPECT_EQ(pc.findings[0].lines, (std::vector<std::size_t>{1, 3, 4}));
    EXPECT_EQ(pc.findings[0].message, "\"A\" is listed 3 times: lines 1, 3, 4");
}

TEST(Check, NamesThatDifferOnlyInCaseShareOneCheatFile) {
    TempCollection collection;
    WriteList("pclist.txt", "Ice Fang\r\nL\xC9GENDE\r\nICE FANG\r\nl\xE9gende\r\nSub\\X\r\nsub//x\r\n");
    WriteCheat("Cheats/PC/Ice Fang.vrl");
    WriteCheat("Cheats/PC/L\xC3\xA9gende.vrl");
    WriteCheat("Cheats/PC/Sub/X.vrl");
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::CaseDuplicate, K::CaseDuplicate, K::CaseDuplicate}));
    // The pairs are reported in the order of their first lines, 1, 2 and 5, even though their
    // entries interleave in the list.
    EXPECT_EQ(pc.findings[0].lines, (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(pc.findings[0].message,
              "\"Ice Fang\" (line 1), \"ICE FANG\" (line 3) differ only in case: they share one cheat file");
    EXPECT_EQ(pc.findings[1].names, (std::vector<std::string>{"L\xC9GENDE", "l\xE9gende"})); // É folds to é
    EXPECT_EQ(pc.findings[2].message,
              "\"Sub\\X\" (line 5), \"sub//x\" (line 6) differ only in case or in the "
              "separators between their levels: they share one cheat file");
}

TEST(Check, FilesOrFoldersThatDifferOnlyInCase) {
    TempCollection collection;
    // Twin matches Twin.vrl exactly, which leaves TWIN.vrl as an orphan beside the clash. Nothing
    // lists the two files in Pair and pair, so they are orphans too.
    WriteList("pclist.txt", "Twin\r\n");
    WriteCheat("Cheats/PC/Twin.vrl");
    WriteCheat("Cheats/PC/TWIN.vrl");
    WriteCheat("Cheats/PC/Pair/A.vrl");
    WriteCheat("Cheats/PC/pair/B.vrl");

    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    // Findings follow the byte order of their first path, in which capitals come before small
    // letters: Pair, Pair/A.vrl, TWIN.vrl, pair/B.vrl. TWIN.vrl has two findings, and there the
    // clash precedes the orphan.
    ASSERT_EQ(KindsOf(pc), (std::vector{K::CaseClash, K::Orphan, K::CaseClash, K::Orphan, K::Orphan}));
    EXPECT_EQ(pc.findings[0].paths, (std::vector<std::string>{"Cheats/PC/Pair", "Cheats/PC/pair"}));
    EXPECT_EQ(pc.findings[1].paths, std::vector<std::string>{"Cheats/PC/Pair/A.vrl"});
    EXPECT_EQ(pc.findings[2].paths, (std::vector<std::string>{"Cheats/PC/TWIN.vrl", "Cheats/PC/Twin.vrl"}));
    EXPECT_EQ(pc.findings[2].message,
              "names Cheats/PC/TWIN.vrl and Cheats/PC/Twin.vrl differ only in case: where "
              "case is ignored only one of them can exist; the list reaches "
              "Cheats/PC/Twin.vrl");
    EXPECT_EQ(pc.findings[3].paths, std::vector<std::string>{"Cheats/PC/TWIN.vrl"});
    EXPECT_EQ(pc.findings[4].paths, std::vector<std::string>{"Cheats/PC/pair/B.vrl"});
    // Indexes 1, 3 and 4 are the orphans. A.vrl and B.vrl do not clash with each other; their
    // folders Pair and pair do, and that is enough to keep both from being relisted.
    for (const std::size_t k : {1, 3, 4}) {
        EXPECT_FALSE(pc.findings[k].relistable);
        EXPECT_EQ(pc.findings[k].not_relistable_because, "its name differs from another only in case");
    }
}

TEST(Check, ListFilesAndCheatFoldersThatDifferOnlyInCase) {
    TempCollection collection;
    // TempCollection has already made pclist.txt, so this adds a second spelling. P (50) sorts
    // before p (70), which makes the capital name the list.
    WriteList("PCLIST.TXT", "Other\r\n");
    MakeFolder("Cheats/pc");
    MakeFolder("cheats");
    WriteCheat("Cheats/PC/Lost.vrl");

    const Report report = Check();
    // Only the clash of the top folders belongs to the collection as a whole; those of the list
    // files and of the type folders go to the type's own report.
    ASSERT_EQ(report.collection_findings.size(), 1u);
    EXPECT_EQ(
        report.collection_findings[0].message,
        "folders Cheats and cheats differ only in case: where case is ignored only one of them can exist; "
        "only Cheats is read");
    const TypeReport& pc = Of(report, PC);
    // PCLIST.TXT is the list: its "Other" has no cheat file.
    ASSERT_EQ(KindsOf(pc), (std::vector{K::CaseClash, K::CaseClash, K::Missing, K::Orphan}));
    EXPECT_EQ(
        pc.findings[0].message,
        "list files PCLIST.TXT and pclist.txt differ only in case: where case is ignored only one of them "
        "can exist; every read and write of the list uses PCLIST.TXT");
    EXPECT_EQ(pc.list_path, "PCLIST.TXT");
    EXPECT_EQ(pc.findings[1].paths, (std::vector<std::string>{"Cheats/PC", "Cheats/pc"}));
    // A clash between the type folders does not stop a relist, unlike a clash below the type
    // folder: the entry Lost does not contain the type folder's name.
    EXPECT_TRUE(pc.findings[3].relistable) << pc.findings[3].not_relistable_because;
}

TEST(Check, NamesThatTheSafeNameRuleRefuses) {
    TempCollection collection;
    // Entry i of this table stands on line i + 1 of the list, and the loop below relies on that.
    // The reasons name the offending character, level or device as it is spelled in the entry, as
    // with lpt1 in small letters.
    const std::pair<std::string_view, std::string_view> listed[] = {
        {"What?", "it holds the character ?, which Windows cannot store"},
        {"a:b", "it holds the character :, which Windows cannot store"},
        {"Tab\there", "it holds a control character, which Windows cannot store"},
        {"CON", "CON is a reserved device name on Windows"},
        {"lpt1.old", "lpt1 is a reserved device name on Windows"},
        {"..\\..\\escape", "a level is .., which leads to the folder above"},
        {"Sub\\.\\Two", "a level is ., which names its own folder"},
        {"Dots.\\X", "a level ends in a dot, which Windows cannot store"},
        {"Space \\X", "a level ends in a space, which Windows cannot store"},
    };
    std::string list;
    for (const auto& [name, reason] : listed) {
        list += std::string(name) + "\r\n";
    }
    WriteList("DClist.txt", list);
    WriteCheat("Cheats/DC/What?.vrl"); // reached by its entry: reported once, on the entry
    WriteCheat("Cheats/DC/AUX.vrl");   // unlisted and refused
    WriteCheat("Cheats/DC/Trail./X.vrl");

    const Report report = Check();
    const TypeReport& dc = Of(report, TMachineType::DC);
    // Nine entries and two unlisted files give eleven findings. Eight of the entries have no cheat
    // file and are still not reported as missing, so a refused name gets this one finding only.
    ASSERT_EQ(dc.findings.size(), std::size(listed) + 2) << FormatText(report);
    for (std::size_t i = 0; i < std::size(listed); ++i) {
        const Finding& f = dc.findings[i];
        EXPECT_EQ(f.kind, K::UnsafeName);
        EXPECT_EQ(f.lines, std::vector<std::size_t>{i + 1});
        // The reason is looked for with its parentheses, so that a longer text containing the same
        // words does not pass.
        EXPECT_NE(f.message.find("(" + std::string(listed[i].second) + ")"), std::string::npos) << f.message;
    }
    EXPECT_EQ(dc.findings[0].paths, std::vector<std::string>{"Cheats/DC/What?.vrl"});
    // Findings about files follow those about entries, in path order: AUX.vrl at index 9,
    // Trail./X.vrl at index 10.
    EXPECT_EQ(dc.findings[9].kind, K::UnsafeName);
    EXPECT_EQ(dc.findings[9].message,
              "Cheats/DC/AUX.vrl: the safe-name rule refuses its game name \"AUX\" (AUX is a "
              "reserved device name on Windows), and no list entry reaches it");
    EXPECT_EQ(dc.findings[10].names, std::vector<std::string>{"Trail.\\X"});
}

TEST(Check, ListHoldingANulHidesTheNamesAfterIt) {
    TempCollection collection;
    WriteList("psx2list.txt", "A\r\nB\0junk\r\nHidden\r\nNo File\r\n"sv);
    WriteCheat("Cheats/PSX2/A.vrl");
    WriteCheat("Cheats/PSX2/B.vrl");
    WriteCheat("Cheats/PSX2/Hidden.vrl"); // named only after the NUL: counted there, not an orphan
    WriteCheat("Cheats/PSX2/Lost.vrl");

    const Report report = Check();
    const TypeReport& psx2 = Of(report, TMachineType::PSX2);
    // A and the shortened B count as listed. No File lies behind the NUL, so its lack of a cheat
    // file is not reported as missing.
    EXPECT_EQ(psx2.listed, 2u);
    ASSERT_EQ(KindsOf(psx2), (std::vector{K::ListNul, K::Orphan}));
    EXPECT_EQ(psx2.findings[0].lines, std::vector<std::size_t>{2});
    EXPECT_EQ(
        psx2.findings[0].message,
        "line 2 holds a NUL character: the windows show nothing after it, so it hides the rest of that line "
        "and 2 later lines (1 with a cheat file), and adding a cheat to this list fails");
    // Lost would otherwise be an ordinary orphan; an entry appended after the NUL would stay
    // hidden like the ones already there.
    EXPECT_FALSE(psx2.findings[1].relistable);
    EXPECT_EQ(psx2.findings[1].not_relistable_because, "the list holds a NUL character");
}

TEST(Check, ListMixingLineBreaks) {
    TempCollection collection;
    // CR LF ends A and D, a lone LF ends B and a lone CR ends C, which are the 2, 1 and 1 of the
    // message. Each of the three still ends an entry: the four cheat files are reached, and no
    // orphan is reported.
    WriteList("GBList.txt", "A\r\nB\nC\rD\r\n");
    for (const char* name : {"A", "B", "C", "D"}) {
        WriteCheat(std::string("Cheats/GB/") + name + ".vrl");
    }
    WriteList("psxlist.txt", "A\nB\n"); // one kind throughout: fine
    WriteCheat("Cheats/PSX/A.vrl");
    WriteCheat("Cheats/PSX/B.vrl");

    const Report report = Check();
    const TypeReport& gb = Of(report, TMachineType::GB);
    ASSERT_EQ(KindsOf(gb), std::vector{K::MixedBreaks});
    EXPECT_EQ(gb.findings[0].message, "GBList.txt mixes line breaks: 2 CR LF, 1 lone LF, 1 lone CR");
    EXPECT_TRUE(Of(report, TMachineType::PSX).findings.empty());
}

TEST(Check, EmptyListEntries) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\n\r\nB\n\rC");
    for (const char* name : {"A", "B", "C"}) {
        WriteCheat(std::string("Cheats/PC/") + name + ".vrl");
    }
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    // The mixture concerns the whole list and comes before the findings on single lines.
    ASSERT_EQ(KindsOf(pc), (std::vector{K::MixedBreaks, K::EmptyEntry, K::EmptyEntry}));
    EXPECT_EQ(pc.findings[1].lines, std::vector<std::size_t>{2});
    EXPECT_EQ(pc.findings[2].lines, std::vector<std::size_t>{4}); // LF CR is two breaks
    EXPECT_EQ(pc.findings[2].message, "line 4 is empty");
}

TEST(Check, MissingListFilesAndFoldersAreNamedNotFound) {
    {
        // Passing false leaves out the lists and folders that the default constructor creates.
        TempCollection collection(false);
        const Report report = Check();
        EXPECT_FALSE(report.Checked());
        // The seven are six list files and the Cheats folder. The type folders are not named as
        // well when the folder that should hold them is itself missing.
        ASSERT_EQ(report.missing.size(), 7u);
        EXPECT_EQ(report.missing[0].what, "list file");
        EXPECT_EQ(report.missing[0].name, "pclist.txt");
        EXPECT_EQ(report.missing[5].name, "GBList.txt");
        EXPECT_EQ(report.missing[6].name, "Cheats");
        EXPECT_TRUE(report.types.empty());
        EXPECT_EQ(ExitStatus(report), 2);
    }
    {
        TempCollection collection;
        std::filesystem::remove("GBList.txt");
        std::filesystem::remove("Cheats/N64");
        std::filesystem::remove("psxlist.txt");
        // A folder under the list's name counts as a missing list, and the note tells it apart
        // from a name that is not there at all, whose note is empty.
        MakeFolder("psxlist.txt");
        WriteCheat("Cheats/PC/Lost.vrl"); // not reported: nothing is checked
        const Report report = Check();
        ASSERT_EQ(report.missing.size(), 3u);
        EXPECT_EQ(report.missing[0].name, "psxlist.txt");
        EXPECT_EQ(report.missing[0].note, "is a folder");
        EXPECT_EQ(report.missing[1].name, "GBList.txt");
        EXPECT_EQ(report.missing[1].note, "");
        EXPECT_EQ(report.missing[2].what, "folder");
        EXPECT_EQ(report.missing[2].name, "Cheats/N64");
        // One missing part stops the check for every type, so the orphan in the untouched PC
        // folder gives no finding, and the exit status is 2 rather than 1.
        EXPECT_EQ(report.FindingCount(), 0u);
        EXPECT_EQ(ExitStatus(report), 2);
    }
}

TEST(Check, ListFilesAndFoldersAreFoundInAnyCase) {
    TempCollection collection(false);
    for (const TMachineType type : kMachineTypes) {
        // The lists are written under the names that adding a cheat uses, which need not have the
        // case of the names used for reading.
        WriteList(NamesOf(type).add_write_list, ""); // n64list.txt, PSX2list.txt, ...
        MakeFolder("CHEATS/" + std::string(Caption(type)));
    }
    // The first spelling has to go before the second is written, or the two would be reported as a
    // clash. With one spelling of each name on disk, any case is found without a finding.
    std::filesystem::remove("pclist.txt");
    WriteList("PCLIST.TXT", "A\r\n");
    std::filesystem::rename("CHEATS/PC", "CHEATS/pc");
    WriteCheat("CHEATS/pc/a.VRL");
    const Report report = Check();
    ASSERT_TRUE(report.Checked());
    EXPECT_EQ(report.FindingCount(), 0u) << FormatText(report);
    EXPECT_EQ(Of(report, PC).list_path, "PCLIST.TXT");
    EXPECT_EQ(Of(report, PC).cheat_folder, "CHEATS/pc");
}

// A list file and a folder whose names differ only in case: the program and the checker take
// the same one as the list, the first in byte order, whichever way round they are.
TEST(Check, AListNameHeldByAFileAndAFolderIsReadAsTheProgramReadsIt) {
    {
        TempCollection collection;
        std::filesystem::remove("pclist.txt");
        MakeFolder("pclist.txt");
        WriteList("PCLIST.TXT", "A\r\n"); // "PCLIST.TXT" < "pclist.txt": the list
        WriteCheat("Cheats/PC/A.vrl");
        EXPECT_EQ(ListEntries(PC), std::vector<std::string>{"A"});
        const Report report = Check();
        ASSERT_TRUE(report.Checked()) << report.missing[0].name << " " << report.missing[0].note;
        EXPECT_EQ(Of(report, PC).list_path, "PCLIST.TXT");
        // The folder pclist.txt still clashes with the file PCLIST.TXT: names that differ only in
        // case are reported even when one is a file and the other a folder.
        EXPECT_EQ(KindsOf(Of(report, PC)), std::vector{K::CaseClash});
    }
    {
        TempCollection collection;
        MakeFolder("PCLIST.TXT"); // before the file pclist.txt: the program cannot read the list
        WriteList("pclist.txt", "A\r\n");
        // The library is asked first, so the test shows that it fails on the same fixture that the
        // checker calls missing. Both use the usual name pclist.txt, not the spelling of the
        // folder that was found.
        EXPECT_EQ(vantorel::test_support::FailureMessage([] { LoadGameList(PC, 10); }),
                  "Cannot open file pclist.txt");
        const Report report = Check();
        ASSERT_EQ(report.missing.size(), 1u);
        EXPECT_EQ(report.missing[0].name, "pclist.txt");
        EXPECT_EQ(report.missing[0].note, "is a folder");
    }
}

// Links inside the collection that lead where the program writes no cheat: reported, and their
// cheat files are not offered to --relist.
TEST(Check, LinksWhereNoCheatIsWrittenAreReported) {
    TempCollection collection;
    WriteList("pclist.txt", "Listed\r\n");
    // A relative link target starts at the folder that holds the link: from Cheats/PC, two levels
    // up is the collection folder, so this leads to the N64 list. The name ends in .vrl, but the
    // file behind it is not a cheat.
    std::filesystem::create_symlink("../../N64list.txt", "Cheats/PC/Planted.vrl");
    std::filesystem::create_symlink("../../N64list.txt", "Cheats/PC/Listed.vrl");
    WriteCheat("Elsewhere/x.vrl");
    // Elsewhere is inside the collection but not under Cheats. The link is therefore misplaced,
    // not outside, and the folder behind it is still scanned: Away/x.vrl turns up as the orphan at
    // index 1.
    std::filesystem::create_directory_symlink("../../Elsewhere", "Cheats/PC/Away");
    WriteCheat("Cheats/N64/Far.vrl");
    std::filesystem::create_symlink("../N64/Far.vrl", "Cheats/PC/Near.vrl"); // a cheat: fine
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    // The files below a folder link are each what they are: here an orphan the windows can read.
    ASSERT_EQ(KindsOf(pc),
              (std::vector{K::MisplacedLink, K::Orphan, K::MisplacedLink, K::Orphan, K::MisplacedLink}))
        << FormatText(report);
    EXPECT_EQ(pc.findings[0].paths, (std::vector<std::string>{"Cheats/PC/Away", "Elsewhere"}));
    EXPECT_EQ(
        pc.findings[0].message,
        "Cheats/PC/Away is a link to Elsewhere, where no cheat is written (it is not under Cheats): the "
        "windows read through it, but adding a cheat under it fails");
    EXPECT_EQ(pc.findings[2].paths, (std::vector<std::string>{"Cheats/PC/Listed.vrl", "N64list.txt"}));
    // Near leads to a .vrl file under Cheats, so it counts as a plain cheat file and is merely
    // unlisted.
    EXPECT_EQ(pc.findings[3].paths, std::vector<std::string>{"Cheats/PC/Near.vrl"});
    EXPECT_EQ(pc.findings[4].message,
              "Cheats/PC/Planted.vrl is a link to N64list.txt, where no cheat is written (it is a list file, "
              "not under Cheats, or not named .vrl): the windows read it, but adding a cheat of its name "
              "fails; no list entry reaches it");
    // Saving under that name confirms the message: it fails instead of writing through the link
    // into the N64 list.
    EXPECT_EQ(vantorel::test_support::FailureMessage([] { SaveNewCheat(PC, "Planted", "x"); }),
              "Cannot create file Cheats\\PC\\Planted.vrl");
}

// A list file linked among the cheats: reported, and an add of that type writes nothing.
TEST(Check, AListLinkedAmongTheCheatsIsReported) {
    TempCollection collection;
    // These bytes serve as cheat text and, through the link made below, as a list whose one entry
    // is Bar.
    WriteCheat("Cheats/PC/Foo.vrl", "Bar\r\n");
    std::filesystem::remove("pclist.txt");
    std::filesystem::create_symlink("Cheats/PC/Foo.vrl", "pclist.txt");
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    // Reading Foo.vrl as the list can bring other findings, so only the first one is compared.
    ASSERT_FALSE(pc.findings.empty()) << FormatText(report);
    EXPECT_EQ(pc.findings[0].kind, K::MisplacedLink);
    EXPECT_EQ(pc.findings[0].paths, (std::vector<std::string>{"pclist.txt", "Cheats/PC/Foo.vrl"}));
    EXPECT_EQ(
        pc.findings[0].message,
        "pclist.txt is a link to Cheats/PC/Foo.vrl, under Cheats, where no list is written: the windows "
        "read it, but adding a cheat of this type fails");
    EXPECT_EQ(vantorel::test_support::FailureMessage([] { SaveNewCheat(PC, "Foo", "x"); }),
              "Cannot create file pclist.txt");
    // The bytes are unchanged, which shows that the refused add did not write a list through the
    // link and over the cheat.
    EXPECT_EQ(ReadFile("Cheats/PC/Foo.vrl"), "Bar\r\n");
}

// A name listed twice as it is and once in another case: both what is repeated and what differs.
TEST(Check, ExactDuplicatesAndOtherSpellingsAreBothReported) {
    TempCollection collection;
    WriteList("pclist.txt", "Moss\r\nMOSS\r\nMoss\r\n");
    WriteCheat("Cheats/PC/Moss.vrl");
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::Duplicate, K::CaseDuplicate})) << FormatText(report);
    EXPECT_EQ(pc.findings[0].message, "\"Moss\" is listed 2 times: lines 1, 3");
    EXPECT_EQ(pc.findings[1].lines, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(pc.findings[1].names, (std::vector<std::string>{"Moss", "MOSS"}));
    EXPECT_EQ(pc.findings[1].message,
              "\"Moss\" (lines 1, 3), \"MOSS\" (line 2) differ only in case: they share one cheat file");
}

// A cheat file the program cannot open is no clean cheat: every line that reaches it says so.
// Run as a user whom permission bits bind (root reads any file).
TEST(Check, ACheatThatCannotBeReadIsAFinding) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\nB\r\nb\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/B.vrl");
    // Mode 0 leaves the file visible in its folder but closed to reading, so it is found and then
    // fails to open.
    ASSERT_EQ(::chmod("Cheats/PC/B.vrl", 0), 0);
    // What the callback throws comes back as the returned string, so an exception is the way to
    // carry results out. The first line holds the program's own error and the rest is the
    // checker's report.
    const std::string seen = vantorel::test_support::RunUnprivileged(collection, [] {
        const std::string program = vantorel::test_support::FailureMessage([] { LoadCheatText(PC, "B"); });
        throw std::runtime_error(program + "\n" + FormatText(Check()));
    });
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "Cannot open file Cheats\\PC\\B.vrl");
    for (const char* line :
         {"  unreadable     line 2 \"B\": its cheat file Cheats/PC/B.vrl cannot be read "
          "(Permission denied), so the windows cannot show it\n",
          "  unreadable     line 3 \"b\": its cheat file Cheats/PC/B.vrl cannot be read "
          "(Permission denied), so the windows cannot show it\n",
          "6 machine types, 3 listed, 2 cheat files: 3 findings (unreadable 2, case-duplicate 1)"}) {
        EXPECT_NE(seen.find(line), std::string::npos) << seen;
    }
}

TEST(Check, WritesNothing) {
    TempCollection collection;
    MakeMessyCollection();
    const auto before = collection.Snapshot();
    const Report report = Check();
    // The lower bound shows that the check did its work; one that stopped early would leave the
    // disk unchanged as well and prove nothing.
    EXPECT_GT(report.FindingCount(), 5u);
    EXPECT_EQ(collection.Snapshot(), before);
}

TEST(Check, TheSameReportOnThreadsAsInTurn) {
    TempCollection collection;
    MakeMessyCollection();
    // Six threads match the six types and three have to share them. Text and JSON are both
    // compared, so a result stored in the wrong place or order would show.
    EXPECT_EQ(FormatText(CheckCollection({.threads = 6})), FormatText(Check()));
    EXPECT_EQ(FormatJson(CheckCollection({.threads = 3}), "."), FormatJson(Check(), "."));
}

// The tasks (threads of any process) whose real user is this process's: what RLIMIT_NPROC counts.
std::size_t TasksOfThisUser() {
    std::size_t tasks = 0;
    const std::string uid = std::to_string(::getuid());
    // A process can end while this walk is under way. With an error code, opening its task folder
    // then gives an empty range instead of an exception.
    std::error_code ignored;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
        for (const auto& task : std::filesystem::directory_iterator(process.path() / "task", ignored)) {
            // If the task has ended, the stream does not open and the loop below reads no line, so
            // the task is not counted.
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("Uid:")) {
                    // The line lists the real, effective, saved and file system user IDs. Skipping
                    // the 4 characters of the label and reading one field takes the real one.
                    std::istringstream fields(line.substr(4));
                    std::string real;
                    fields >> real;
                    tasks += real == uid ? 1 : 0;
                    break;
                }
            }
        }
    }
    return tasks;
}

// When only some of the checker's threads can be started (the user's task limit), those started
// check every type, and the report is the one a check in turn gives.
TEST(Check, ThreadsThatCannotStartAreDoneWithout) {
    TempCollection collection;
    MakeMessyCollection();
    // The reference is made before any limit applies, so it does not depend on how many threads
    // can start.
    const std::string in_turn = FormatText(Check());
    const std::string seen = vantorel::test_support::RunUnprivileged(collection, [] {
        rlimit old{};
        ::getrlimit(RLIMIT_NPROC, &old);
        // The count is taken inside the callback, because the limit applies to the user the
        // callback runs as. Only the soft limit is lowered: the hard limit stays, so the old value
        // can be restored without privileges.
        const rlimit one_more{TasksOfThisUser() + 1, old.rlim_max};
        ::setrlimit(RLIMIT_NPROC, &one_more); // one thread starts, the next fails
        // The inner call turns either outcome, the report or an error from the check, into text.
        // The old limit is thus put back in both cases before the text is thrown on to the outer
        // call.
        std::string text = vantorel::test_support::FailureMessage(
            [&] { throw std::runtime_error(FormatText(CheckCollection({.threads = 6}))); });
        ::setrlimit(RLIMIT_NPROC, &old);
        throw std::runtime_error(text);
    });
    EXPECT_EQ(seen, in_turn);
}

TEST(Check, SymbolicLinkLoopsAreScannedOnce) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\nLink\\B\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/Real/B.vrl");
    std::filesystem::create_directory_symlink("Real", "Cheats/PC/Link");
    // The target starts at Real, so Up leads back to Cheats/PC and closes a loop: Real/Up/Real/Up
    // and so on never ends by itself.
    std::filesystem::create_directory_symlink("..", "Cheats/PC/Real/Up");
    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    // Link and Real are one folder: its B.vrl is one cheat file, which Link\B reaches.
    EXPECT_TRUE(pc.findings.empty()) << FormatText(report);
    // A.vrl and B.vrl are counted once each. Counting B.vrl again through Link would give 3, and
    // following Up would not stop.
    EXPECT_EQ(pc.cheat_files, 2u);
}

// Links inside the collection: each real folder is scanned once, and the checker reaches a
// listed entry exactly when the program can load it.
TEST(Check, LinkedFoldersAreReachedAsTheProgramReadsThem) {
    // make runs with the fresh collection as the working folder. listed holds the entries that
    // have to load, and cheat_files is the number of real files expected, however many paths lead
    // to them.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> listed;
        std::size_t cheat_files;
    };
    // Each folder from d0 to d(n-1) has two links, a and b, to the next one, and only the last
    // folder holds a cheat. For n = 8 there are 256 paths from d0 to z.vrl but 9 folders, so a
    // scan that followed paths would grow exponentially. The folders are made first because a link
    // needs its parent folder.
    const auto diamond = [](int n) {
        for (int i = 0; i < n; ++i) {
            MakeFolder("Cheats/PC/d" + std::to_string(i));
        }
        WriteCheat("Cheats/PC/d" + std::to_string(n) + "/z.vrl");
        for (int i = 0; i < n; ++i) {
            const std::string next = "../d" + std::to_string(i + 1);
            std::filesystem::create_directory_symlink(next, "Cheats/PC/d" + std::to_string(i) + "/a");
            std::filesystem::create_directory_symlink(next, "Cheats/PC/d" + std::to_string(i) + "/b");
        }
    };
    const Case cases[] = {
        {"a link to its own folder",
         [] {
             WriteCheat("Cheats/PC/z.vrl");
             // The folder contains itself, so self\self\z and z are one file. They reach it by
             // different levels, which is not reported as a duplicate.
             std::filesystem::create_directory_symlink(".", "Cheats/PC/self");
         },
         {"self\\self\\z", "z"},
         1},
        {"a diamond of links: 2^8 paths, 9 folders",
         [&] { diamond(8); },
         {"d0\\a\\b\\a\\b\\a\\b\\a\\b\\z", "d8\\z"},
         1},
        {"a link to another type's folder",
         [] {
             WriteCheat("Cheats/N64/Shared/x.vrl");
             // The real folder belongs to N64, yet its cheat counts for PC too, because the
             // windows reach it through the PC folder.
             std::filesystem::create_directory_symlink("../N64/Shared", "Cheats/PC/Shared");
         },
         {"Shared\\x"},
         1},
        {"a link up to the Cheats folder",
         [] {
             WriteCheat("Cheats/N64/m.vrl");
             std::filesystem::create_directory_symlink("..", "Cheats/PC/up");
         },
         {"up\\N64\\m", "up\\PC\\up\\N64\\m"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a collection of its own, removed at the end of the round, so the links of
        // one case cannot reach the next.
        TempCollection collection;
        c.make();
        std::string list;
        for (const std::string& name : c.listed) {
            list += name + "\r\n";
        }
        WriteList("pclist.txt", list);
        const Report report = Check();
        const TypeReport& pc = Of(report, PC);
        EXPECT_TRUE(pc.findings.empty()) << FormatText(report);
        EXPECT_EQ(pc.cheat_files, c.cheat_files);
        // The empty findings above say that the checker reaches these entries; loading each one
        // shows that the program does too.
        for (const std::string& name : c.listed) {
            EXPECT_EQ(LoadCheatText(PC, name), "cheat\r\n") << name;
        }
    }
}

TEST(Check, LinksOutOfTheCollectionAreReportedNotFollowed) {
    TempCollection collection;
    const std::string outside = collection.root() + "-outside";
    std::filesystem::create_directories(outside + "/sub");
    vantorel::test_support::WriteFile(outside + "/secret.vrl", "secret\r\n");
    vantorel::test_support::WriteFile(outside + "/sub/orphan.vrl", "never seen\r\n");
    // A failed ASSERT leaves the test at once, so a destructor does the clean-up. The folder lies
    // beside the collection, not in it, and needs this removal of its own.
    struct RemoveOutside {
        std::string path;
        ~RemoveOutside() { std::filesystem::remove_all(path); }
    } remove_outside{outside};

    WriteList("pclist.txt", "Out\\secret\r\nOut\\sub\\orphan\r\nSecret\r\nIn\r\n");
    WriteCheat("Cheats/PC/In.vrl");
    std::filesystem::create_directory_symlink(outside, "Cheats/PC/Out");
    std::filesystem::create_symlink(outside + "/secret.vrl", "Cheats/PC/Secret.vrl");
    // From Cheats/PC, three levels up is the folder that holds the collection. Following it would
    // scan whatever lies beside the collection and then the collection again.
    std::filesystem::create_directory_symlink("../../..", "Cheats/PC/Root"); // above the collection
    std::filesystem::remove("Cheats/N64");
    std::filesystem::create_directory_symlink(outside, "Cheats/N64");
    WriteList("N64list.txt", "secret\r\n");
    std::filesystem::remove("GBList.txt");
    // The cheat text "secret" and its line break become the list, so the GB list has one entry,
    // secret, which the cheat written below satisfies.
    std::filesystem::create_symlink(outside + "/secret.vrl", "GBList.txt");
    WriteCheat("Cheats/GB/secret.vrl"); // the one name that list holds

    const Report report = Check();
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::OutsideLink, K::OutsideLink, K::OutsideLink}))
        << FormatText(report);
    EXPECT_EQ(pc.findings[0].paths, std::vector<std::string>{"Cheats/PC/Out"});
    EXPECT_EQ(pc.findings[0].lines, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(pc.findings[0].message,
              "Cheats/PC/Out is a link that leads out of the collection (to " + outside +
                  "): nothing under it is checked, and adding a cheat under it fails; "
                  "lines 1, 2 reach through it");
    EXPECT_EQ(pc.findings[1].paths, std::vector<std::string>{"Cheats/PC/Root"});
    EXPECT_EQ(pc.findings[2].paths, std::vector<std::string>{"Cheats/PC/Secret.vrl"});
    EXPECT_EQ(pc.findings[2].message,
              "Cheats/PC/Secret.vrl is a link that leads out of the collection (to " + outside +
                  "/secret.vrl): the windows read it, but adding a cheat of its name fails");
    // Secret.vrl is reached by line 3 (the windows read it), and nothing under Out or Root is
    // scanned: no orphan, no missing cheat.
    EXPECT_EQ(pc.cheat_files, 2u); // In.vrl and Secret.vrl
    const TypeReport& n64 = Of(report, N64);
    ASSERT_EQ(KindsOf(n64), std::vector{K::OutsideLink});
    // Here the type's folder is itself the link, so its one entry is attached to that finding and
    // no cheat file is counted.
    EXPECT_EQ(n64.findings[0].lines, std::vector<std::size_t>{1});
    EXPECT_EQ(n64.cheat_files, 0u);
    const TypeReport& gb = Of(report, TMachineType::GB);
    ASSERT_EQ(KindsOf(gb), std::vector{K::OutsideLink});
    EXPECT_EQ(gb.findings[0].paths, std::vector<std::string>{"GBList.txt"});
    EXPECT_EQ(gb.listed, 1u); // read through the link, as the windows do

    // A Cheats folder that leads out of the collection leaves nothing to check.
    std::filesystem::rename("Cheats", "Cheats-moved");
    std::filesystem::create_directory_symlink(outside, "Cheats");
    const Report moved = Check();
    // One missing part is named, the Cheats folder: the type folders under it are not looked for
    // outside the collection.
    ASSERT_EQ(moved.missing.size(), 1u);
    EXPECT_EQ(moved.missing[0].name, "Cheats");
    EXPECT_EQ(moved.missing[0].note, "leads out of the collection");
}

// Sets a file's modification time to `seconds_ago` before now.
void Age(const std::string& path, int seconds_ago) {
    // The first entry is the access time and the second the modification time; utimensat sets
    // both. A relative path is taken from the working folder.
    const timespec times[2] = {{::time(nullptr) - seconds_ago, 0}, {::time(nullptr) - seconds_ago, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(Leftovers, TemporaryFilesAreReportedAndRelistRemovesTheStaleOnes) {
    TempCollection collection;
    WriteList(".vantorel-Aa1Bb2.tmp", "half a list");
    WriteCheat("Cheats/PC/.vantorel-Cc3Dd4.tmp", "a cheat being written");
    WriteCheat("Cheats/PC/Sub/.vantorel-Ee5Ff6.tmp", "");
    Age(".vantorel-Aa1Bb2.tmp", 11 * 60);
    // Exactly ten minutes already counts as old. The check runs later than this call, so the age
    // it sees cannot fall below the limit.
    Age("Cheats/PC/Sub/.vantorel-Ee5Ff6.tmp", 10 * 60);
    Age("Cheats/PC/.vantorel-Cc3Dd4.tmp", 9 * 60);                          // a write may still be using it
    std::filesystem::create_symlink("Sub", "Cheats/PC/.vantorel-link.tmp"); // made by no write

    Report report = Check();
    // The symbolic link has the name of a temporary file but gives no finding, and neither does it
    // appear among the PC findings below.
    ASSERT_EQ(report.collection_findings.size(), 1u);
    const Finding& list_temp = report.collection_findings[0];
    EXPECT_EQ(list_temp.kind, K::TempFile);
    EXPECT_EQ(list_temp.paths, std::vector<std::string>{".vantorel-Aa1Bb2.tmp"});
    EXPECT_EQ(list_temp.message,
              ".vantorel-Aa1Bb2.tmp: a temporary file of a write that did not finish (11 bytes)");
    const TypeReport& pc = Of(report, PC);
    ASSERT_EQ(KindsOf(pc), (std::vector{K::TempFile, K::TempFile})) << FormatText(report);
    EXPECT_EQ(pc.findings[0].paths, std::vector<std::string>{"Cheats/PC/.vantorel-Cc3Dd4.tmp"});
    // Age decides what may be removed: the file of nine minutes is reported but left, the one of
    // ten minutes can go.
    EXPECT_FALSE(pc.findings[0].relistable);
    EXPECT_TRUE(pc.findings[1].relistable);
    EXPECT_EQ(pc.cheat_files, 0u);
    EXPECT_EQ(ExitStatus(report), 1);

    Relist(report);
    EXPECT_FALSE(vantorel::test_support::Exists(".vantorel-Aa1Bb2.tmp"));
    EXPECT_FALSE(vantorel::test_support::Exists("Cheats/PC/Sub/.vantorel-Ee5Ff6.tmp"));
    EXPECT_EQ(ReadFile("Cheats/PC/.vantorel-Cc3Dd4.tmp"), "a cheat being written");
    EXPECT_TRUE(std::filesystem::is_symlink("Cheats/PC/.vantorel-link.tmp"));
    // The list's temporary file and the one in Sub are mended. The third finding stays open, which
    // keeps the exit status at 1 below.
    EXPECT_EQ(report.MendedCount(), 2u);
    EXPECT_NE(FormatText(report).find(".vantorel-Cc3Dd4.tmp: a temporary file of a write that did not finish "
                                      "(21 bytes); --relist leaves it: it was modified less than ten minutes "
                                      "ago, so a write may still be using it\n"),
              std::string::npos)
        << FormatText(report);
    EXPECT_EQ(ExitStatus(report), 1);
}

TEST(Leftovers, RelistLeavesATemporaryFileWrittenSinceTheCheck) {
    TempCollection collection;
    WriteCheat("Cheats/GB/.vantorel-Gg7Hh8.tmp", "old");
    Age("Cheats/GB/.vantorel-Gg7Hh8.tmp", 3600);
    Report report = Check();
    // Writing again gives the file a current modification time. The report still calls it old, so
    // it survives only if Relist looks at the file again before it removes anything.
    WriteCheat("Cheats/GB/.vantorel-Gg7Hh8.tmp", "written again");
    Relist(report);
    EXPECT_EQ(ReadFile("Cheats/GB/.vantorel-Gg7Hh8.tmp"), "written again");
    EXPECT_EQ(report.MendedCount(), 0u);
}

// Between the check and --relist, a stale temporary file's folder is moved away, or its link
// is made to lead out of the collection to a file of the same name: nothing is removed, and the
// report says so rather than calling the file removed.
TEST(Leftovers, RelistRemovesNothingWhoseFolderChangedSinceTheCheck) {
    // Declared before the collection and so destroyed after it, which keeps the outside folder in
    // place while links in the collection may lead there.
    const vantorel::test_support::OutsideFolder outside;
    TempCollection collection;
    std::filesystem::create_directories("Store/Sub");
    // Store lies in the collection but not under Cheats, so this link brings a finding of its own
    // between the two temporary files.
    std::filesystem::create_symlink("../../Store/Sub", "Cheats/PC/Sub");
    WriteCheat("Store/Sub/.vantorel-Aa1Bb2.tmp", "inside");
    WriteCheat("Cheats/PC/Real/.vantorel-Cc3Dd4.tmp", "moved");
    Age("Store/Sub/.vantorel-Aa1Bb2.tmp", 3600);
    Age("Cheats/PC/Real/.vantorel-Cc3Dd4.tmp", 3600);
    Report report = Check();
    ASSERT_EQ(KindsOf(Of(report, PC)), (std::vector{K::TempFile, K::MisplacedLink, K::TempFile}))
        << FormatText(report);

    std::filesystem::create_directory(outside.root() + "/Sub");
    WriteCheat(outside.root() + "/Sub/.vantorel-Aa1Bb2.tmp", "outside");
    // The outside file is made just as old as the inside one. Its age can then not be what spares
    // it; only the changed folder can.
    Age(outside.root() + "/Sub/.vantorel-Aa1Bb2.tmp", 3600);
    std::filesystem::remove("Cheats/PC/Sub");
    std::filesystem::create_symlink(outside.root() + "/Sub", "Cheats/PC/Sub");
    std::filesystem::rename("Cheats/PC/Real", "Cheats/PC/Moved");
    Relist(report);

    EXPECT_EQ(ReadFile(outside.root() + "/Sub/.vantorel-Aa1Bb2.tmp"), "outside");
    // The file that was checked is still under Store/Sub. It is not removed there either, since
    // the path in the report no longer leads to it.
    EXPECT_EQ(ReadFile("Store/Sub/.vantorel-Aa1Bb2.tmp"), "inside");
    EXPECT_EQ(ReadFile("Cheats/PC/Moved/.vantorel-Cc3Dd4.tmp"), "moved");
    EXPECT_EQ(report.MendedCount(), 0u);
    const std::string text = FormatText(report);
    EXPECT_EQ(text.find("removed by --relist"), std::string::npos) << text;
    EXPECT_NE(text.find("--relist leaves it: its folder has gone or moved since the check"),
              std::string::npos)
        << text;
}

// Backups whose names record nothing (made by hand, or by an older program): the cheat they
// belong to is the one their first line names there. Each command, run by a real shell in the
// collection folder, does what its finding says; where none is safe, the finding says why.
TEST(Leftovers, BackupsWithoutARecordFollowTheirFirstLine) {
    struct Case {
        std::string backup;   // native path
        std::string old;      // its bytes (Windows-1252)
        std::string existing; // a cheat file there now, its bytes "the new cheat\r\n", or ""
        std::string says;     // in the message
        std::string moved_to; // where the command puts the backup ("" for no command, "-" removes it)
    };
    // The name holds a quote, a dollar sign, backquotes and an ampersand, each of which a shell
    // would act on unless quoted, and E9, which has to become the UTF-8 bytes C3 A9 in the path.
    const std::string odd = "It's $HOME `y` \xE9 & 'z'";
    // The first line and the folder of the backup decide together. Aa1111 names Ashen, whose file
    // differs, so the command picks a free name ending in (kept). Cc3333 names a cheat that is
    // gone and gets its old path back. Hh8888 starts with an empty line, so its game name is empty
    // and the file is .vrl. Jj0000 equals the cheat its first line names, so the backup itself can
    // be removed.
    const Case cases[] = {
        {"Cheats/PC/.vantorel-Aa1111.bak", "Ashen\r\n\r\nold body\r\n", "Cheats/PC/Ashen.vrl",
         "Cheats/PC/Ashen.vrl differs from it; to keep the old cheat beside it as Cheats/PC/Ashen (kept).vrl",
         "Cheats/PC/Ashen (kept).vrl"},
        {"Cheats/PC/Sub/.vantorel-Bb2222.bak", "sub\\part two\r\nold\r\n", "Cheats/PC/Sub/Part Two.vrl",
         "as Cheats/PC/Sub/Part Two (kept).vrl", "Cheats/PC/Sub/Part Two (kept).vrl"}, // the name on disk
        {"Cheats/PC/.vantorel-Cc3333.bak", odd + "\r\nold\r\n", "",
         "Cheats/PC/It's $HOME `y` \xC3\xA9 & 'z'.vrl is gone: to put the old cheat back",
         "Cheats/PC/It's $HOME `y` \xC3\xA9 & 'z'.vrl"},
        {"Cheats/PC/.vantorel-Dd4444.bak", "Sub\\Elsewhere\r\n", "",
         "no command can put it back: its first line, \"Sub\\Elsewhere\", names a cheat in another folder",
         ""},
        {"Cheats/PC/.vantorel-Ee5555.bak", "What?\r\n", "",
         "no command can put it back: its first line, \"What?\", is no game name the windows can add", ""},
        {"Cheats/PC/.vantorel-Ff6666.bak", std::string(5000, 'x'), "",
         "no command can put it back: its first line is longer than a game name can be", ""},
        {"Cheats/.vantorel-Gg7777.bak", "Ashen\r\n", "",
         "no command can put it back: no cheat file lives in this folder", ""},
        {"Cheats/PC/.vantorel-Hh8888.bak", "\r\nold\r\n", "", "Cheats/PC/.vrl is gone", "Cheats/PC/.vrl"},
        // A cheat without a line break is all first line.
        {"Cheats/PC/.vantorel-Ii9999.bak", "Brum", "", "the old cheat of \"Brum\"", "Cheats/PC/Brum.vrl"},
        {"Cheats/PC/.vantorel-Jj0000.bak", "the new cheat\r\n", "Cheats/PC/the new cheat.vrl",
         "the cheat is unchanged (Cheats/PC/the new cheat.vrl holds the same bytes), so the backup can go",
         "-"},
    };
    TempCollection collection;
    for (const Case& c : cases) {
        WriteCheat(c.backup, c.old);
        if (!c.existing.empty()) {
            WriteCheat(c.existing, "the new cheat\r\n");
        }
    }
    // The cheats that exist now are listed, so none is an orphan. The loop below can then insist
    // that each finding is about a backup.
    WriteList("pclist.txt", "Ashen\r\nSub\\Part Two\r\nthe new cheat\r\n");
    const Report report = Check();
    std::map<std::string, Finding> by_backup;
    for (const Finding& f : AllFindings(report)) {
        ASSERT_EQ(f.kind, K::BackupFile) << f.message;
        by_backup[f.paths.at(0)] = f;
    }
    ASSERT_EQ(by_backup.size(), std::size(cases)) << FormatText(report);
    // Relist works on a report of its own, which leaves the findings already copied from the first
    // one as the check made them.
    Report relisted = Check();
    Relist(relisted); // nothing removes a backup
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup);
        const Finding& f = by_backup.at(c.backup);
        EXPECT_TRUE(vantorel::test_support::Exists(c.backup));
        EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
        if (c.moved_to.empty()) {
            EXPECT_EQ(f.command, "");
            continue;
        }
        EXPECT_NE(f.message.find(", run in the collection folder: " + f.command), std::string::npos);
        // Two shells read this line: the one std::system starts and the inner one that runs the
        // command. Quoting the whole command again brings it to the inner shell as a single
        // argument, just as a user would paste it.
        ASSERT_EQ(std::system(("/bin/sh -c " + *ShellQuoted(f.command)).c_str()), 0) << f.command;
        EXPECT_FALSE(vantorel::test_support::Exists(c.backup));
        if (c.moved_to != "-") {
            // The old bytes have to arrive unchanged under the new name, and the check after this
            // one shows that the cheat already there was not overwritten.
            EXPECT_EQ(ReadFile(c.moved_to), c.old);
        }
        if (!c.existing.empty()) {
            EXPECT_EQ(ReadFile(c.existing), "the new cheat\r\n");
        }
    }
    EXPECT_EQ(ExitStatus(Check()), 1); // the backups without a command remain
}

TEST(Relist, AppendsOrphansByTheAddRuleAndASecondCheckIsClean) {
    TempCollection collection;
    // Adding rewrites the list with CR LF throughout and keeps its ending: as Last has no break
    // after it, the final entry of the new list has none either. The empty PC list, by contrast,
    // ends with a break after Found.
    WriteList("N64list.txt", "Listed\nOther\r\nLast"); // mixed breaks, no break at the end
    for (const char* name : {"Listed", "Other", "Last", "Lost", "Series/Part Two", "L\xC3\xA9gende"}) {
        WriteCheat(std::string("Cheats/N64/") + name + ".vrl");
    }
    std::filesystem::remove("pclist.txt");
    WriteList("PCLIST.TXT", ""); // stored in capitals: keeps its name on disk
    WriteCheat("Cheats/PC/Found.vrl");

    Report report = Check();
    EXPECT_EQ(KindsOf(Of(report, N64)), (std::vector{K::MixedBreaks, K::Orphan, K::Orphan, K::Orphan}));
    Relist(report);
    // Three orphans and the mixed breaks of the N64 list, plus one PC orphan, make five. Rewriting
    // the list mends the breaks along with the orphans.
    EXPECT_EQ(report.MendedCount(), 5u);
    EXPECT_EQ(report.OpenFindingCount(), 0u);
    EXPECT_EQ(ExitStatus(report), 0);
    EXPECT_EQ(ReadFile("N64list.txt"), "Listed\r\nOther\r\nLast\r\nLost\r\nL\xE9gende\r\nSeries\\Part Two");
    EXPECT_EQ(ReadFile("PCLIST.TXT"), "Found\r\n");
    EXPECT_FALSE(vantorel::test_support::Exists("pclist.txt"));

    const Report again = Check();
    EXPECT_EQ(again.FindingCount(), 0u) << FormatText(again);
    // Reading the list back through the library shows that the program sees the old entries in
    // their order and the new ones after them.
    EXPECT_EQ(ListEntries(N64), (std::vector<std::string>{"Listed", "Other", "Last", "Lost", "L\xE9gende",
                                                          "Series\\Part Two"}));
    EXPECT_EQ(ListEntries(PC), std::vector<std::string>{"Found"});
    EXPECT_EQ(LoadCheatText(N64, "Series\\Part Two"), "cheat\r\n");
}

TEST(Relist, LeavesListsWithoutRelistableOrphansAlone) {
    TempCollection collection;
    MakeMessyCollection();
    Report report = Check();
    // Taken after the check and before the relist, so a difference can only come from the relist.
    const auto before = collection.Snapshot();
    Relist(report);
    auto after = collection.Snapshot();
    EXPECT_EQ(after["N64list.txt"], "Moss Kart\r\nL\xE9gende\r\nSeries\\Part Two\r\n");
    // The one expected change is undone in the copy. A single comparison then covers every other
    // file, the PC list among them.
    after["N64list.txt"] = before.at("N64list.txt");
    EXPECT_EQ(after, before); // the PC list holds a NUL: its orphans stay unlisted
    std::optional<Finding> lost;
    for (const Finding& f : AllFindings(report)) {
        if (!f.paths.empty() && f.paths[0] == "Cheats/PC/Lost.vrl") {
            lost = f;
        }
    }
    // The orphan must still be in the report, unmended, and not vanish from it because nothing
    // could be done.
    ASSERT_TRUE(lost.has_value());
    EXPECT_FALSE(lost->mended);
    EXPECT_EQ(ExitStatus(report), 1);
}

// A list an add changed after the check is checked again under the lock, and the orphans of that
// check are appended: here the add listed one of them itself.
TEST(Relist, ListChangedSinceTheCheckIsCheckedAgainUnderTheLock) {
    TempCollection collection;
    WriteCheat("Cheats/PC/Lost.vrl");
    WriteCheat("Cheats/PC/Found.vrl");
    Report report = Check();
    ASSERT_EQ(Of(report, PC).findings.size(), 2u);
    // This puts Found into the list behind the report's back. Appending the orphans of the first
    // check as they stand would list Found twice and miss Late.
    SaveNewCheat(PC, "Found", "added since");
    WriteCheat("Cheats/PC/Late.vrl"); // an orphan the first check did not see
    Relist(report);
    EXPECT_EQ(Of(report, PC).relist_error, "");
    // Found comes from the add. Late and Lost follow in path order, as the a of Late (61) sorts
    // before the o of Lost (6F).
    EXPECT_EQ(ReadFile("pclist.txt"), "Found\r\nLate\r\nLost\r\n");
    EXPECT_EQ(KindsOf(Of(report, PC)), (std::vector{K::Orphan, K::Orphan}));
    EXPECT_EQ(report.OpenFindingCount(), 0u);
    EXPECT_EQ(ExitStatus(report), 0);
}

TEST(Relist, AReadOnlyListFailsAndStaysAsItWas) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    ASSERT_EQ(::chmod("pclist.txt", 0444), 0);
    const std::string message = vantorel::test_support::RunUnprivileged(collection, [] {
        Report report = Check();
        Relist(report);
        // A wrong exit status is thrown as a different text, so the comparison outside the
        // callback fails and shows the number.
        if (ExitStatus(report) != 2) {
            throw std::runtime_error("exit status " + std::to_string(ExitStatus(report)));
        }
        throw std::runtime_error(Of(report, PC).relist_error);
    });
    EXPECT_EQ(message, "Cannot create file pclist.txt");
    // The unlisted Lost would have been appended; the old bytes show that the failed write left no
    // partial list behind.
    EXPECT_EQ(ReadFile("pclist.txt"), "A\r\n");
}

TEST(Relist, AListLinkedOutsideTheCollectionIsNotWritten) {
    TempCollection collection;
    // The target is a plain file beside the collection, so the test removes it itself at the end.
    const std::string outside = collection.root() + "-outside.txt";
    vantorel::test_support::WriteFile(outside, "A\r\n");
    std::filesystem::remove("pclist.txt");
    std::filesystem::create_symlink(outside, "pclist.txt");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    Report report = Check();
    Relist(report);
    // The list is read through the link, or Lost would not be known as an orphan, but it is not
    // written through it. The error is the same as for a read-only list.
    EXPECT_EQ(Of(report, PC).relist_error, "Cannot create file pclist.txt");
    EXPECT_EQ(ReadFile(outside), "A\r\n");
    std::filesystem::remove(outside);
}

TEST(Relist, WaitsForTheCollectionLockAndGivesUpAfterAWhile) {
    TempCollection collection;
    WriteCheat("Cheats/PC/Lost.vrl");
    Report report = Check();
    // The lock is taken on the collection folder itself. flock ties it to this open descriptor and
    // not to the process, so it also holds off Relist, which runs in the same process but opens
    // the folder for itself.
    const int holder = ::open(".", O_RDONLY | O_DIRECTORY); // another program adding
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Relist(report);
    ::close(holder);
    // The wait is limited, so the call returns with an error in the type's report instead of
    // hanging, and this test takes about those 3 seconds.
    EXPECT_EQ(Of(report, PC).relist_error,
              "Cannot create file pclist.txt: another program kept the collection busy for 3 seconds; "
              "nothing was written");
    // The list is still empty, so Lost was not appended without the lock.
    EXPECT_EQ(ReadFile("pclist.txt"), "");
}

} // namespace
} // namespace vantorel::check
