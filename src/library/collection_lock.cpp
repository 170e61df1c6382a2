// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_lock.h"

#include "errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace vantorel {

CollectionLock::CollectionLock(std::string_view shown, std::chrono::milliseconds wait) {
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Polled rather than blocking, so that the wait has an end without a signal or a thread. A
    // program adding in a loop lets go for only microseconds between two adds: tries 100 us apart
    // find such a gap within a few of its adds (1 ms apart, one add in 2,000 ran out of time).
    const auto give_up = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd); // no locks here
            return;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            ::close(fd);
            throw CannotCreateFile(shown);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

CollectionLock::~CollectionLock() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the descriptor lets the lock go
    }
}

} // namespace vantorel
