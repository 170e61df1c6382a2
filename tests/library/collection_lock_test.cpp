// SPDX-License-Identifier: GPL-3.0-or-later
// The collection lock: real processes adding at once, and a writer kept waiting by a holder.
#include "cheat_file.h"
#include "collection_lock.h"
#include "game_list.h"
#include "temp_collection.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantorel {
namespace {

using test_support::FailureMessage;
using test_support::ListEntries;
using test_support::TempCollection;

std::string NameOf(int process, int i) {
    return "P" + std::to_string(process) + " game " + std::to_string(i);
}

TEST(CollectionLock, ProcessesAddingAtOnceLoseNoName) {
    TempCollection collection;
    constexpr int kProcesses = 3;
    constexpr int kAdds = 40;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            char start;
            [[maybe_unused]] ssize_t ignored = ::read(go[0], &start, 1); // all start together
            int failures = 0;
            for (int i = 0; i < kAdds; ++i) {
                failures += FailureMessage([&] { SaveNewCheat(TMachineType::PC, NameOf(p, i), "x"); }).empty()
                                ? 0
                                : 1;
                // Between two adds the list is left alone for a moment, as between two of a
                // person's: a loop that takes the lock back at once could keep the others waiting
                // past their time on a loaded machine, which is not what this test is about.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]); // every child's read returns: the end of the pipe is the start signal
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an add failed in a child";
    }
    std::vector<std::string> expected;
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kAdds; ++i) {
            expected.push_back(NameOf(p, i));
        }
    }
    std::vector<std::string> listed = ListEntries(TMachineType::PC);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// Holds the lock as another program would: through a descriptor of its own on the folder.
class Holder {
public:
    Holder() : fd_(::open(".", O_RDONLY | O_DIRECTORY)) { EXPECT_EQ(::flock(fd_, LOCK_EX), 0); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { Release(); }
    void Release() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

TEST(CollectionLock, AnAddWaitsForTheHolderAndGivesUpAfterAWhile) {
    TempCollection collection;
    test_support::WriteFile("pclist.txt", "A\r\n");
    {
        Holder holder;
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.Release();
        });
        EXPECT_EQ(FailureMessage([] { SaveNewCheat(TMachineType::PC, "Waited", "w"); }), "");
        release.join();
    }
    EXPECT_EQ(test_support::ReadFile("pclist.txt"), "A\r\nWaited\r\n");

    const Holder holder;
    const auto before = collection.Snapshot();
    EXPECT_EQ(FailureMessage([] { SaveNewCheat(TMachineType::PC, "Late", "l"); }),
              "Cannot create file pclist.txt: another program kept the collection busy for 3 seconds; "
              "nothing was written");
    EXPECT_EQ(collection.Snapshot(), before);
}

} // namespace
} // namespace vantorel
