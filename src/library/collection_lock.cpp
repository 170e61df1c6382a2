// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_lock.h"

#include "collection_store.h"
#include "errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

namespace vantorel {

CollectionLock::CollectionLock(const CollectionStore& store, std::string_view shown,
                               std::chrono::milliseconds wait) {
    // A new open of the folder, not a copy of the store's descriptor: a lock belongs to the open,
    // so it goes with this descriptor and no other.
    UniqueFd fd(::openat(store.root(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return;
    }
    // Polled rather than blocking, so that the wait has an end without a signal or a thread. A
    // program adding in a loop lets go for only microseconds between two adds: tries 100 us apart
    // find such a gap within a few of its adds (1 ms apart, one add in 2,000 ran out of time).
    const auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            fd_ = std::move(fd);
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return; // no locks here
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            throw CollectionBusy(shown, wait);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace vantorel
