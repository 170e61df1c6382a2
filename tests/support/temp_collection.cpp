// SPDX-License-Identifier: GPL-3.0-or-later
#include "temp_collection.h"

#include "collection_store.h"
#include "game_list.h"
#include "line_text.h"
#include "machine_type.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantorel::test_support {

namespace {

// Builds the throwaway folders tests work in, and the conditions under which an action should fail
// there: no privileges, a small file-size limit, a FIFO without a writer. TempCollection makes its
// folder the working folder, and its destructor first goes back, then has MakeWritable restore the
// owner's rights so that removal succeeds. The two runners pass the action through FailureMessage,
// which turns an exception into text that can also cross a process boundary. Working folder, size
// limit and signal handler belong to the whole process, so their users must not overlap.
void MakeWritable(const fs::path& root) {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A folder gets its rights back before the iterator steps into it, so one that was made
    // unreadable can still be listed.
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // Setting permissions follows links, which would change a target outside the folder.
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
}

} // namespace

// Catches only what derives from std::exception; anything else passes through to the caller.
std::string FailureMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("test cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("test cannot write " + path);
    }
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    // The link itself is looked at, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<std::string> ListEntries(TMachineType type) {
    const CollectionStore store;
    return SplitLines(ReadListFile(store, type, NamesOf(type).main_list).bytes);
}

TempCollection::TempCollection(bool complete) {
    std::string pattern = (fs::temp_directory_path() / "vantorel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
    // Saved before the folder is entered, as the destructor returns to it.
    previous_ = fs::current_path().string();
    if (complete) {
        for (const TMachineType type : kMachineTypes) {
            WriteFile(root_ + "/" + std::string(NamesOf(type).main_list), "");
            fs::create_directories(root_ + "/Cheats/" + std::string(Caption(type)));
        }
    }
    fs::current_path(root_);
}

TempCollection::~TempCollection() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    MakeWritable(root_);
    fs::remove_all(root_, ignored);
}

std::map<std::string, std::string> TempCollection::Snapshot() const {
    std::map<std::string, std::string> files;
    // Links to folders are not entered, but a link to a regular file is listed with its target's
    // bytes. Folders, even empty ones, leave no trace here.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root_).string()] = ReadFile(entry.path().string());
        }
    }
    return files;
}

OutsideFolder::OutsideFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantorel-outside-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = pattern;
}

OutsideFolder::~OutsideFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::map<std::string, std::string> OutsideFolder::Tree() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        const std::string name = fs::relative(entry.path(), root_).string();
        // Must be asked first: is_directory() follows links and would report a link to a folder as
        // a folder.
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = "file: " + ReadFile(entry.path().string());
        }
    }
    return entries;
}

// As root the action runs in a forked child, so what it changes in memory is lost to the caller
// and only its message and its effects on disk remain. Otherwise it runs in this process and such
// changes stay.
std::string RunUnprivileged(const TempCollection& collection, const std::function<void()>& action) {
    if (::geteuid() != 0) {
        return FailureMessage(action);
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("no user 'nobody' to drop privileges to");
    }
    // The folder must be reachable by that user: hand it over, with the folders above it.
    for (const auto& entry : fs::recursive_directory_iterator(collection.root())) {
        ::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    }
    ::chown(collection.root().c_str(), nobody->pw_uid, nobody->pw_gid);

    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string message;
        // The user goes last: once root is given up, the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            message = "child could not become nobody";
        } else {
            message = FailureMessage(action);
        }
        message.insert(0, 1, 'R'); // marks a report, so "" from the child is told from a crash
        [[maybe_unused]] ssize_t ignored = ::write(pipe_fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    ssize_t got;
    // Reads until the child's end closes, which works only because the parent closed its own write
    // end. Reading comes before waitpid(), as a child with a message larger than the pipe's buffer
    // would otherwise block forever.
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A normal return arrives as "R" and gives "" below; an empty report means the child ended
    // before writing.
    if (report.empty() || !WIFEXITED(status)) {
        throw std::runtime_error("unprivileged child died");
    }
    return report.substr(1);
}

std::string RunWithFileSizeLimit(std::size_t limit, const std::function<void()>& action) {
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
    // privileges.
    rlimit new_limit = old_limit;
    new_limit.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &new_limit);
    const std::string message = FailureMessage(action);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    return message;
}

IdleFifo::IdleFifo(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    // Started after mkfifo(), so the path exists by the time the thread opens it.
    release_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        // True when the destructor sets `finished_` within the three seconds; the FIFO is then
        // never opened.
        if (!done_.wait_for(lock, std::chrono::seconds(3), [this] { return finished_; })) {
            // Without a reader waiting, a non-blocking open for writing fails at once with ENXIO,
            // so this thread cannot hang itself.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });
}

IdleFifo::~IdleFifo() {
    {
        // Set under the lock, so the change cannot slip in between the thread's check and its wait
        // and leave it sleeping the full time.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    // The thread uses the members, so it has to end before they are destroyed.
    release_.join();
}

} // namespace vantorel::test_support
