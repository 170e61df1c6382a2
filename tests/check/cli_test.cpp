// SPDX-License-Identifier: GPL-3.0-or-later
// The vantorel-check program: arguments, exit status, and where its output goes.
#include "cheat_file.h"
#include "check_helpers.h"
#include "game_list.h"
#include "machine_type.h"
#include "temp_collection.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantorel::check {
namespace {

using test_support::RunProgram;
using test_support::WriteCheat;
using test_support::WriteList;
using vantorel::test_support::ListEntries;
using vantorel::test_support::ReadFile;
using vantorel::test_support::TempCollection;

TEST(Program, CleanCollectionExitsZero) {
    TempCollection collection;
    const auto result = RunProgram({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.ends_with("6 machine types, 0 listed, 0 cheat files: clean\n")) << result.out;
}

TEST(Program, FindingsExitOneAndTheFolderArgumentIsChecked) {
    TempCollection collection;
    WriteCheat("Cheats/DC/Lost.vrl");
    const std::string root = collection.root();
    std::filesystem::current_path("/");
    const auto result = RunProgram({root});
    std::filesystem::current_path(root);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("\n  orphan         Cheats/DC/Lost.vrl: game \"Lost\" is not listed\n"),
              std::string::npos)
        << result.out;
}

TEST(Program, NotACollectionExitsTwoAndNamesWhatIsMissing) {
    TempCollection collection;
    std::filesystem::remove("GBList.txt");
    std::filesystem::remove("Cheats/PSX");
    const auto result = RunProgram({"."});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vantorel-check: cannot check .: it is not a collection\n"
                          "  list file GBList.txt is missing\n"
                          "  folder Cheats/PSX is missing\n");
}

TEST(Program, AFolderThatCannotBeEnteredExitsTwo) {
    TempCollection collection;
    const auto result = RunProgram({"no such folder"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "vantorel-check: cannot check no such folder: No such file or directory\n");
}

TEST(Program, UsageErrorsExitTwoWithAUsageLine) {
    TempCollection collection;
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-x"}, {"a", "b"}, {"--json", "a", "b"}};
    for (const auto& args : cases) {
        const auto result = RunProgram(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.ends_with("usage: vantorel-check [--relist] [--json] [FOLDER]\n"))
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    const auto help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: vantorel-check [--relist] [--json] [FOLDER]\n"));
    EXPECT_EQ(RunProgram({"-h"}).out, help.out);
    // Every option and every kind the checker can print.
    for (const char* option : {"--relist", "--json", "-h, --help", "--version"}) {
        EXPECT_NE(help.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    }
    EXPECT_NE(help.out.find("remove temporary files"), std::string::npos);
    for (const FindingKind kind : kFindingKinds) {
        EXPECT_NE(help.out.find("\n  " + std::string(KindTag(kind)) + " "), std::string::npos)
            << KindTag(kind);
    }
    // "--" ends the options: a folder may start with "-".
    std::filesystem::create_directory("-odd");
    EXPECT_EQ(RunProgram({"--", "-odd"}).status, 2);
    EXPECT_EQ(RunProgram({"--", "."}).status, 0);
}

TEST(Program, RelistAppendsSaysSoAndASecondRunIsClean) {
    TempCollection collection;
    WriteList("N64list.txt", "Moss\r\n");
    WriteCheat("Cheats/N64/Moss.vrl");
    WriteCheat("Cheats/N64/Lost.vrl");
    const auto first = RunProgram({"--relist"});
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("Cheats/N64/Lost.vrl: game \"Lost\" is not listed; appended to N64list.txt\n"),
              std::string::npos)
        << first.out;
    EXPECT_EQ(ReadFile("N64list.txt"), "Moss\r\nLost\r\n");
    EXPECT_EQ(ListEntries(TMachineType::N64), (std::vector<std::string>{"Moss", "Lost"}));
    const auto second = RunProgram({});
    EXPECT_EQ(second.status, 0) << second.out;
}

TEST(Program, WithoutRelistNothingIsWritten) {
    TempCollection collection;
    WriteList("pclist.txt", "A\nB\r\n");
    WriteCheat("Cheats/PC/Lost.vrl");
    const auto before = collection.Snapshot();
    EXPECT_EQ(RunProgram({}).status, 1);
    EXPECT_EQ(RunProgram({"--json"}).status, 1);
    EXPECT_EQ(collection.Snapshot(), before);
}

TEST(Program, RelistThatCannotWriteExitsTwo) {
    TempCollection collection;
    WriteList("pclist.txt", "A\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    // A file-size limit as `ulimit -f` sets it, SIGXFSZ at its default: the program ignores the
    // signal, so the write fails like one to a full disk and its temporary file goes.
    const auto result = RunProgram({"--relist"}, {.file_size = 4});
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_EQ(result.err, "vantorel-check: --relist appended nothing to pclist.txt: Stream write error\n");
    EXPECT_NE(result.out.find("game \"Lost\" is not listed\n"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile("pclist.txt"), "A\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vantorel-")) << entry.path();
    }
}

// --relist beside programs adding at once: each run re-checks a list an add changed under the
// lock instead of giving up, and afterwards every name is listed once.
TEST(Program, RelistCompletesBesideProcessesAdding) {
    TempCollection collection;
    constexpr int kOrphans = 5, kProcesses = 4, kAdds = 60;
    for (int i = 0; i < kOrphans; ++i) {
        WriteCheat("Cheats/PC/Orphan " + std::to_string(i) + ".vrl", "Orphan " + std::to_string(i) + "\r\n");
    }
    std::vector<pid_t> adders;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kAdds; ++i) {
                failures += vantorel::test_support::FailureMessage([&] {
                                SaveNewCheat(TMachineType::PC,
                                             "P" + std::to_string(p) + " game " + std::to_string(i), "x");
                            }).empty()
                                ? 0
                                : 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        adders.push_back(child);
    }
    std::vector<std::string> failed;
    int runs = 0;
    const auto running = [&] {
        for (const pid_t child : adders) {
            if (::waitpid(child, nullptr, WNOHANG) == 0) {
                return true;
            }
        }
        return false;
    };
    while ((runs < 5 || running()) && runs < 200) {
        const auto result = RunProgram({"--relist"});
        ++runs;
        if (result.status != 0 && result.status != 1) { // findings of adds still running are fine
            failed.push_back(result.err);
        }
    }
    for (const pid_t child : adders) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(failed, std::vector<std::string>{}) << "of " << runs << " runs";
    std::vector<std::string> expected;
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kAdds; ++i) {
            expected.push_back("P" + std::to_string(p) + " game " + std::to_string(i));
        }
    }
    for (int i = 0; i < kOrphans; ++i) {
        expected.push_back("Orphan " + std::to_string(i));
    }
    std::vector<std::string> listed = ListEntries(TMachineType::PC);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// Six types checked on threads at once need more file descriptors than one at a time: with only
// enough for a check in turn (each walks from the collection folder holding the folders above
// the one it reads), the threads fail where they meet, but the status is always that of the
// check in turn (here 1: an orphan), never 2 on some runs.
TEST(Program, TheExitStatusDoesNotDependOnHowThreadsMeet) {
    TempCollection collection;
    for (const TMachineType type : kMachineTypes) {
        for (int i = 0; i < 40; ++i) {
            WriteCheat("Cheats/" + std::string(Caption(type)) + "/f" + std::to_string(i) + "/x.vrl");
        }
    }
    std::vector<int> statuses;
    for (int run = 0; run < 10; ++run) {
        statuses.push_back(RunProgram({}, {.open_files = 10}).status); // 0, 1, 2 and seven to read with
    }
    EXPECT_EQ(statuses, std::vector<int>(10, 1));
}

} // namespace
} // namespace vantorel::check
