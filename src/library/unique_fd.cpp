// SPDX-License-Identifier: GPL-3.0-or-later
#include "unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace vantorel {

namespace {

// One call moves at most this much, so a huge buffer never meets a kernel limit.
constexpr std::size_t kChunk = std::size_t{1} << 30;

// Writes all of `bytes` by calls of `write(data, size, done)`, `done` the bytes written before,
// going on after EINTR and short writes.
template <typename Write> bool WriteInPieces(std::string_view bytes, Write write) {
    off_t done = 0;
    while (!bytes.empty()) {
        const ssize_t written = write(bytes.data(), std::min(bytes.size(), kChunk), done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        done += written;
    }
    return true;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int UniqueFd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::Close() noexcept {
    return ::close(release()) == 0; // on Linux a close that fails with EINTR has closed it too
}

bool WriteAll(int fd, std::string_view bytes) {
    return WriteInPieces(bytes,
                         [fd](const char* data, std::size_t size, off_t) { return ::write(fd, data, size); });
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    return WriteInPieces(bytes, [fd, offset](const char* data, std::size_t size, off_t done) {
        return ::pwrite(fd, data, size, offset + done);
    });
}

ssize_t ReadAllAt(int fd, char* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, std::min(size - done, kChunk), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
        offset += got;
    }
    return static_cast<ssize_t>(done);
}

} // namespace vantorel
