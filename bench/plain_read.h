// SPDX-License-Identifier: GPL-3.0-or-later
// The floors' one way to read a file: open, fstat and read until it is all in. Plain POSIX,
// none of the program's code; any failure ends the floor with the reason.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain {

// Opens path for reading and returns its size; the descriptor goes to ReadAllAndClose.
inline std::size_t OpenForReading(const char* path, int& fd) {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path);
        std::exit(EXIT_FAILURE);
    }
    return static_cast<std::size_t>(st.st_size);
}

inline void ReadAllAndClose(int fd, char* into, std::size_t size, const char* path) {
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n <= 0) {
            std::perror(path);
            std::exit(EXIT_FAILURE);
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace plain
