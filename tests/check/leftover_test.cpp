// SPDX-License-Identifier: GPL-3.0-or-later
// What a killed add leaves, and the checker's advice on it: real adds killed at exact points
// (tests/support/killed_process.h), then every command the checker prints run by a shell in the
// collection folder, which must never lose a cheat text that was on disk before it ran.
#include "cheat_file.h"
#include "check_helpers.h"
#include "checker.h"
#include "collection_paths.h"
#include "killed_process.h"
#include "leftover_files.h"
#include "mounted_folder.h"
#include "report.h"
#include "temp_collection.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vantorel::check {
namespace {

namespace fs = std::filesystem;
using test_support::AllFindings;
using vantorel::test_support::Exists;
using vantorel::test_support::MountedFolder;
using vantorel::test_support::Outcome;
using vantorel::test_support::ReadFile;
using vantorel::test_support::RunKilledAt;
using vantorel::test_support::SystemCall;
using vantorel::test_support::TempCollection;
using vantorel::test_support::WriteFile;

constexpr auto PC = TMachineType::PC;

Report Check() {
    return CheckCollection({.threads = 1});
}

// The distinct texts of every regular file under Cheats, leftovers included.
std::set<std::string> TextsUnderCheats() {
    std::set<std::string> texts;
    for (const auto& entry : fs::recursive_directory_iterator("Cheats")) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            texts.insert(ReadFile(entry.path().string()));
        }
    }
    return texts;
}

// Runs every command the report gives, each by a shell in the collection folder; each must
// succeed and keep every text that was on disk before it. Returns the commands run.
std::vector<std::string> RunEveryCommand(const Report& report) {
    std::vector<std::string> commands;
    for (const Finding& f : AllFindings(report)) {
        if (f.command.empty()) {
            continue;
        }
        commands.push_back(f.command);
        const std::set<std::string> before = TextsUnderCheats();
        EXPECT_EQ(std::system(("/bin/sh -c " + *ShellQuoted(f.command)).c_str()), 0) << f.command;
        const std::set<std::string> after = TextsUnderCheats();
        for (const std::string& text : before) {
            EXPECT_EQ(after.count(text), 1u)
                << "running " << f.command << " lost a text of " << text.size() << " bytes";
        }
    }
    return commands;
}

// The backup-file findings of a report.
std::vector<Finding> Backups(const Report& report) {
    std::vector<Finding> backups;
    for (const Finding& f : AllFindings(report)) {
        if (f.kind == FindingKind::BackupFile) {
            backups.push_back(f);
        }
    }
    return backups;
}

// Makes `path` a file at its file system's link limit, so that link() refuses it (EMLINK) as
// vfat and exFAT refuse every link, and the add's backup is a copy. False where there is no
// such limit within 66,000 links.
bool AtLinkLimit(const std::string& path) {
    fs::create_directories("links");
    for (int i = 0; i < 66000; ++i) {
        if (::link(path.c_str(), ("links/" + std::to_string(i)).c_str()) != 0) {
            return errno == EMLINK;
        }
    }
    return false;
}

bool IsWrite(const SystemCall& call) {
    return call.number() == SYS_write || call.number() == SYS_pwrite64;
}

const std::string kOld = "Ashen\r\n\r\n\r\n\r\n\r\nthe old cheat\r\n";

struct State {
    const char* name;
    bool copy;                                 // the backup must be a copy (link() refused)
    std::function<void()> before;              // what the collection holds before the add
    std::function<bool(const SystemCall&)> at; // where the add of "Ashen" is killed
    std::function<void()> after;               // what happens after the kill, before the check
    // The advice: in the backup's message, and its command with {B} for the backup's path.
    std::string says;
    std::string command;
    std::map<std::string, std::string> files; // after the command: path -> bytes
};

TEST(KilledAdd, EachLeftoverStateGetsAdviceThatLosesNoText) {
    const auto at_rename_of = [](std::string name) {
        return [name](const SystemCall& call) { return IsRenameTo(call, name); };
    };
    const std::string added = ComposeCheatText("Ashen", "added");
    const State states[] = {
        {"the backup is the cheat itself (a hard link)",
         false,
         [] {},
         at_rename_of("Ashen.vrl"),
         [] {},
         "the cheat is unchanged",
         "cmp -s -- {B} 'Cheats/PC/Ashen.vrl' && rm -- {B}",
         {{"Cheats/PC/Ashen.vrl", kOld}}},
        {"a whole copy of the cheat",
         true,
         [] {},
         at_rename_of("Ashen.vrl"),
         [] {},
         "the cheat is unchanged",
         "cmp -s -- {B} 'Cheats/PC/Ashen.vrl' && rm -- {B}",
         {{"Cheats/PC/Ashen.vrl", kOld}}},
        {"the new cheat in place, the list not yet written",
         false,
         [] {},
         at_rename_of("pclist.txt"),
         [] {},
         "Cheats/PC/Ashen.vrl holds the new text of that add",
         "mv -n -- {B} 'Cheats/PC/Ashen (kept).vrl'",
         {{"Cheats/PC/Ashen.vrl", added}, {"Cheats/PC/Ashen (kept).vrl", kOld}}},
        {"a backup older than a later re-add",
         false,
         [] {},
         at_rename_of("pclist.txt"),
         [] { SaveNewCheat(PC, "Ashen", "later"); },
         "Cheats/PC/Ashen.vrl has changed since that add",
         "mv -n -- {B} 'Cheats/PC/Ashen (kept).vrl'",
         {{"Cheats/PC/Ashen.vrl", ComposeCheatText("Ashen", "later")}, {"Cheats/PC/Ashen (kept).vrl", kOld}}},
        {"a name already taken by a kept cheat",
         false,
         [] { WriteFile("Cheats/PC/ASHEN (KEPT).vrl", "kept before\r\n"); },
         at_rename_of("pclist.txt"),
         [] {},
         "Cheats/PC/Ashen.vrl holds the new text of that add",
         "mv -n -- {B} 'Cheats/PC/Ashen (kept 2).vrl'",
         {{"Cheats/PC/Ashen.vrl", added},
          {"Cheats/PC/Ashen (kept 2).vrl", kOld},
          {"Cheats/PC/ASHEN (KEPT).vrl", "kept before\r\n"}}},
        {"the cheat removed by hand after the kill",
         false,
         [] {},
         at_rename_of("Ashen.vrl"),
         [] { fs::remove("Cheats/PC/Ashen.vrl"); },
         "Cheats/PC/Ashen.vrl is gone",
         "mv -n -- {B} 'Cheats/PC/Ashen.vrl'",
         {{"Cheats/PC/Ashen.vrl", kOld}}},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        TempCollection collection;
        WriteFile("pclist.txt", "Ashen\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", kOld);
        state.before();
        if (state.copy && !AtLinkLimit("Cheats/PC/Ashen.vrl")) {
            GTEST_SKIP() << "no link limit of at most 66,000 here to refuse a hard link";
        }
        ASSERT_EQ(RunKilledAt([] { SaveNewCheat(PC, "Ashen", "added"); }, state.at), Outcome::Killed);
        fs::remove_all("links");
        state.after();
        const Report report = Check();
        const std::vector<Finding> backups = Backups(report);
        ASSERT_EQ(backups.size(), 1u) << FormatText(report);
        const Finding& backup = backups[0];
        EXPECT_NE(backup.message.find(state.says), std::string::npos) << backup.message;
        std::string command = state.command;
        for (std::size_t at; (at = command.find("{B}")) != std::string::npos;) {
            command.replace(at, 3, *ShellQuoted(backup.paths[0]));
        }
        EXPECT_EQ(backup.command, command);
        EXPECT_EQ(RunEveryCommand(report).size(), 1u);
        for (const auto& [path, bytes] : state.files) {
            EXPECT_EQ(ReadFile(path), bytes) << path;
        }
        EXPECT_FALSE(Exists(backup.paths[0]));
        EXPECT_TRUE(Backups(Check()).empty());
    }
}

// A kill in the middle of copying a backup leaves a temporary file, which is no advice to put
// anything back: the cheat stays as it was, whatever the checker then says.
TEST(KilledAdd, ACopyCutByAKillIsATemporaryFileNotABackup) {
    TempCollection collection;
    std::string big = "Ashen\r\n";
    while (big.size() < 300000) {
        big += "a long cheat line of the old cheat\r\n";
    }
    WriteFile("pclist.txt", "Ashen\r\n");
    WriteFile("Cheats/PC/Ashen.vrl", big);
    if (!AtLinkLimit("Cheats/PC/Ashen.vrl")) {
        GTEST_SKIP() << "no link limit of at most 66,000 here to refuse a hard link";
    }
    bool link_refused = false;
    int writes = 0;
    ASSERT_EQ(RunKilledAt([] { SaveNewCheat(PC, "Ashen", "added"); },
                          [&](const SystemCall& call) {
                              link_refused |= call.number() == SYS_linkat;
                              return link_refused && IsWrite(call) && ++writes == 2;
                          }),
              Outcome::Killed);
    fs::remove_all("links");
    const Report report = Check();
    EXPECT_TRUE(Backups(report).empty()) << FormatText(report);
    const std::vector<FindingKind> kinds = test_support::KindsOf(test_support::Of(report, PC));
    EXPECT_EQ(kinds, std::vector{FindingKind::TempFile}) << FormatText(report);
    RunEveryCommand(report);
    EXPECT_EQ(ReadFile("Cheats/PC/Ashen.vrl"), big);
}

// A kill at each system call of a replacing add in turn: whatever is left, the checker's
// commands run and lose nothing, and they take care of every backup.
class KillAnywhere : public ::testing::TestWithParam<std::string> {};

TEST_P(KillAnywhere, EveryCommandPrintedAfterAKillLosesNothing) {
    std::unique_ptr<MountedFolder> mount;
    std::optional<vantorel::test_support::TemporaryFolderIn> on_mount;
    if (!GetParam().empty()) {
        std::string why_not;
        mount = MountedFolder::Make(GetParam(), why_not);
        if (!mount) {
            GTEST_SKIP() << why_not;
        }
        on_mount.emplace(mount->point());
    }
    int killed = 0;
    for (int point = 0;; ++point) {
        SCOPED_TRACE("killed at system call " + std::to_string(point));
        TempCollection collection;
        WriteFile("pclist.txt", "Ashen\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", kOld);
        int calls = 0;
        if (RunKilledAt([] { SaveNewCheat(PC, "Ashen", "added"); },
                        [&](const SystemCall&) { return calls++ == point; }) == Outcome::Finished) {
            break;
        }
        ++killed;
        const Report report = Check();
        RunEveryCommand(report);
        const std::string now = ReadFile("Cheats/PC/Ashen.vrl");
        EXPECT_TRUE(now == kOld || now == ComposeCheatText("Ashen", "added")) << now;
        EXPECT_TRUE(Backups(Check()).empty()) << "a backup the advice did not take care of";
        ASSERT_LT(point, 2000) << "the add never finished";
    }
    EXPECT_GT(killed, 20);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KillAnywhere,
                         ::testing::Values(std::string(), std::string("exfat")), // exFAT: copied backups
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("TempFolder") : info.param;
                         });

} // namespace
} // namespace vantorel::check
