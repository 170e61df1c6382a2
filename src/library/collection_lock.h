// SPDX-License-Identifier: GPL-3.0-or-later
// The one lock of the collection: held over every read-modify-write of a list file.
#pragma once

#include "unique_fd.h"

#include <chrono>
#include <string_view>

namespace vantorel {

class CollectionStore;

// How long a writer waits for another to let go of the collection.
inline constexpr std::chrono::milliseconds kCollectionLockWait{3000};

// An exclusive advisory lock (flock) on the working folder itself, held by an add from before it
// reads the list until after it wrote it, and by vantorel-check --relist around its re-read of a
// list, its comparison with what it checked and its write. So two programs adding at once, or an
// add beside --relist, never write a list that misses the other's names. It locks the folder's
// own descriptor rather than a lock file: a lock file would be a new file in the collection.
// Being advisory, it holds back only those that take it.
//
// Waits at most `wait` for another holder, then throws CollectionBusy naming `shown` (the list
// file). Where the folder cannot be opened or its file system refuses locks (flock failing with
// anything but "held by another"), it goes on without one, as before there was a lock.
class CollectionLock {
public:
    CollectionLock(const CollectionStore& store, std::string_view shown,
                   std::chrono::milliseconds wait = kCollectionLockWait);

private:
    UniqueFd fd_; // its own open of the folder: closing it lets the lock go
};

} // namespace vantorel
