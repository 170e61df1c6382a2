// SPDX-License-Identifier: GPL-3.0-or-later
// Adds racing a second process that keeps swapping the PC list file and the PC cheat folder with
// symbolic links to a folder outside the collection. Whenever an add looks, the links may be
// there or not; whatever the timing, nothing it writes (cheat, list or temporary file) may land
// outside the collection.
#include "cheat_file.h"
#include "errors.h"
#include "machine_type.h"
#include "temp_collection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <new>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test_support::OutsideFolder;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

constexpr auto kRaceTime = std::chrono::seconds(3);
constexpr int kMaxAdds = 3000;
// Between two exchanges the swapper waits a random time up to this. Back-to-back exchanges keep
// each state too short for an add to pass its checks at all; a pause of this order lets the
// checks see the collection as it is and the write that follows meet the link.
constexpr std::chrono::microseconds kMaxPause{50};

// The pairs the swapper exchanges: a name of the collection and a link beside it.
constexpr const char* kList = "pclist.txt";
constexpr const char* kListLink = ".swap-list";
constexpr const char* kFolder = "Cheats/PC";
constexpr const char* kFolderLink = "Cheats/.swap-pc";

int Exchange(const char* a, const char* b) {
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE));
}

bool IsLink(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// A child process exchanging both pairs, one after the other, until it is killed, on a CPU other
// than the test's where there is one. It dies with the test process and, at the latest, after
// ten seconds, so that no failure of the test can leave it running.
class Swapper {
public:
    Swapper() {
        void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        swaps_ = new (shared) std::atomic<long>(0);
        const int own_cpu = ::sched_getcpu();
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            ::munmap(shared, sizeof(std::atomic<long>));
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            Run(parent, own_cpu);
        }
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;
    ~Swapper() {
        Stop();
        ::munmap(swaps_, sizeof(std::atomic<long>));
    }

    // Kills and reaps the child; the exchanges stop for good.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

    // Exchanges made so far, both pairs counted.
    long swaps() const { return swaps_->load(); }

private:
    [[noreturn]] void Run(pid_t parent, int own_cpu) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(0);
        }
        ::alarm(10);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (own_cpu >= 0 && ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 &&
            CPU_COUNT(&allowed) > 1) {
            CPU_CLR(own_cpu, &allowed);
            ::sched_setaffinity(0, sizeof(allowed), &allowed);
        }
        std::uint32_t state = static_cast<std::uint32_t>(::getpid()) | 1u;
        const auto spin = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::microseconds(state % (kMaxPause.count() + 1));
            while (std::chrono::steady_clock::now() < until) {
            }
        };
        for (;;) {
            spin();
            if (Exchange(kList, kListLink) == 0) {
                swaps_->fetch_add(1);
            }
            spin();
            if (Exchange(kFolder, kFolderLink) == 0) {
                swaps_->fetch_add(1);
            }
        }
    }

    std::atomic<long>* swaps_ = nullptr;
    pid_t pid_ = -1;
};

// Puts the collection's own name back on the real file or folder, then removes the link.
void PutBack(const char* name, const char* link) {
    if (IsLink(name) && !IsLink(link)) {
        Exchange(name, link);
    }
    std::error_code ignored;
    fs::remove(link, ignored);
}

// Undoes the race's leftovers however the test ends: the swapper is gone first, so nothing moves
// while the names are put back.
class RaceScene {
public:
    explicit RaceScene(Swapper& swapper) : swapper_(swapper) {}
    RaceScene(const RaceScene&) = delete;
    RaceScene& operator=(const RaceScene&) = delete;
    ~RaceScene() {
        swapper_.Stop();
        PutBack(kList, kListLink);
        PutBack(kFolder, kFolderLink);
    }

private:
    Swapper& swapper_;
};

TEST(StoreRace, AddsNeverWriteOutsideTheCollectionWhileLinksAreSwappedIn) {
    TempCollection collection;
    OutsideFolder outside;
    const std::string outside_list = outside.root() + "/list.txt";
    const std::string outside_cheats = outside.root() + "/PC";
    WriteFile(outside_list, "Outsider One\r\nOutsider Two\r\n");
    fs::create_directory(outside_cheats);
    WriteFile(outside_cheats + "/Outsider One.vrl", ComposeCheatText("Outsider One", "00000000 0000\r\n"));
    WriteFile(kList, "Resident Alpha\r\n");
    fs::create_symlink(outside_list, kListLink);
    fs::create_directory_symlink(outside_cheats, kFolderLink);
    const std::string list_bytes = ReadFile(outside_list);
    const std::map<std::string, std::string> before = outside.Tree();

    Swapper swapper;
    RaceScene scene(swapper);
    const auto started = std::chrono::steady_clock::now();
    while (swapper.swaps() == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) {
        std::this_thread::yield();
    }
    ASSERT_GT(swapper.swaps(), 0) << "the swapper never exchanged a pair";

    int attempted = 0;
    int succeeded = 0;
    int failed = 0;
    bool escaped = false;
    const auto deadline = std::chrono::steady_clock::now() + kRaceTime;
    // Each add is followed by a look outside, so that the first write there ends the race.
    while (!escaped && attempted < kMaxAdds && std::chrono::steady_clock::now() < deadline) {
        char name[32];
        std::snprintf(name, sizeof(name), "Tilted Orchard %04d", attempted);
        ++attempted;
        try {
            SaveNewCheat(TMachineType::PC, name, "8009C6A4 0063\r\n");
            ++succeeded;
        } catch (const CheatError&) {
            ++failed;
        }
        escaped = outside.Tree() != before;
    }
    const long swaps = swapper.swaps();
    swapper.Stop();

    const std::string counts = "adds attempted " + std::to_string(attempted) + ", succeeded " +
                               std::to_string(succeeded) + ", failed " + std::to_string(failed) +
                               "; exchanges " + std::to_string(swaps);
    SCOPED_TRACE(counts);
    std::cout << counts << '\n';

    EXPECT_EQ(ReadFile(outside_list), list_bytes) << "an add wrote the outside file through the list's link";
    const std::map<std::string, std::string> after = outside.Tree();
    for (const auto& [name, entry] : after) {
        EXPECT_EQ(before.count(name), 1u) << "an add left " << name << " in the outside folder";
    }
    for (const auto& [name, entry] : before) {
        const auto found = after.find(name);
        EXPECT_TRUE(found != after.end() && found->second == entry) << name << " outside was changed";
    }
}

} // namespace
} // namespace vantorel
