// SPDX-License-Identifier: GPL-3.0-or-later
// A collection in a fresh temporary folder that is the working folder while a test runs.
#pragma once

#include "machine_type.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantorel::test_support {

// Bytes of a whole file, or throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);

// The entries of the type's list file in file order, read from the file the program reads.
std::vector<std::string> ListEntries(TMachineType type);

class TempCollection {
public:
    // Creates the six list files (empty) and Cheats/<type>/ for every type, then enters the
    // folder. With `complete` false only the folder itself is made.
    explicit TempCollection(bool complete = true);
    TempCollection(const TempCollection&) = delete;
    TempCollection& operator=(const TempCollection&) = delete;
    // Leaves the folder and removes it, whatever a test made read-only inside it.
    ~TempCollection();

    const std::string& root() const { return root_; }

    // Every file under the folder, by path relative to it, with its bytes.
    std::map<std::string, std::string> Snapshot() const;

private:
    std::string root_;
    std::string previous_;
};

// A temporary folder beside the collections, not under one, removed with all it holds: what a
// link out of a collection leads to.
class OutsideFolder {
public:
    OutsideFolder();
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;
    ~OutsideFolder();
    const std::string& root() const { return root_; }

    // Every entry below the folder, hidden ones too, links not followed: a file by its bytes, a
    // link by its target, a folder by its mere presence.
    std::map<std::string, std::string> Tree() const;

private:
    std::string root_;
};

// The message of the exception `action` throws, or "" when it returns normally.
std::string FailureMessage(const std::function<void()>& action);

// Runs `action` where permission bits count: in a child process switched to the user
// "nobody" when running as root (root ignores them), in-process otherwise. The collection is
// handed to that user first. Returns the message of the exception `action` threw, or "" when it
// returned normally.
std::string RunUnprivileged(const TempCollection& collection, const std::function<void()>& action);

// Runs `action` with the file-size limit set to `limit` bytes and SIGXFSZ ignored, so a write
// past it fails with EFBIG as on a full disk. Returns the message as RunUnprivileged does.
std::string RunWithFileSizeLimit(std::size_t limit, const std::function<void()>& action);

// A FIFO that nobody writes to. A reader that waits in open() for a writer is let go after three
// seconds by a writer that closes at once, so such a reader sees an empty file instead of hanging.
class IdleFifo {
public:
    explicit IdleFifo(std::string path);
    IdleFifo(const IdleFifo&) = delete;
    IdleFifo& operator=(const IdleFifo&) = delete;
    ~IdleFifo();

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread release_;
};

} // namespace vantorel::test_support
