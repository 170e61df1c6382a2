// SPDX-License-Identifier: GPL-3.0-or-later
// A file descriptor with one owner, and reads and writes that see a whole buffer through.
#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace vantorel {

// Closes its descriptor when it goes, unless it was released or closed before. Movable, not
// copyable: every descriptor the library opens has exactly one of these.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept;
    // Closes now and says whether the close succeeded: a failed close can lose written data.
    [[nodiscard]] bool Close() noexcept;

private:
    int fd_ = -1;
};

// Writes all of `bytes` at the descriptor's offset, or at `offset`, going on after EINTR and
// short writes. False on the first failure, with errno set (ENOSPC for a write that took none).
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);
[[nodiscard]] bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Reads up to `size` bytes at `offset` into `buffer`, going on after EINTR and short reads. The
// number read (fewer only at the end of the file), or -1 with errno set.
ssize_t ReadAllAt(int fd, char* buffer, std::size_t size, off_t offset);

} // namespace vantorel
