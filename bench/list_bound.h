// SPDX-License-Identifier: GPL-3.0-or-later
// The least work that gives a sorted game list from a list file, the bound the list benchmarks
// measure against: read the file whole, find where each line starts, and sort the lines on the
// first eight bytes of their case-folded names taken as one number (no tie-break, no weights).
#pragma once

#include "plain_read.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace list_bound {

// Twelve bytes: a list file is at most 256 MiB, so a start fits in 32 bits.
#pragma pack(push, 4)
struct Line {
    std::uint64_t prefix;
    std::uint32_t start;
};
#pragma pack(pop)

struct SortedLines {
    std::string bytes;
    std::vector<Line> lines;
};

inline std::string ReadWhole(const char* path) {
    int fd = -1;
    std::string bytes(plain::OpenForReading(path, fd), '\0');
    plain::ReadAllAndClose(fd, bytes.data(), bytes.size(), path);
    return bytes;
}

// ASCII and Latin-1 letters folded to lower case.
inline const std::array<unsigned char, 256>& Fold() {
    static const std::array<unsigned char, 256> fold = [] {
        std::array<unsigned char, 256> f{};
        for (int b = 0; b < 256; ++b) {
            const bool upper = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
            f[b] = static_cast<unsigned char>(upper ? b + 32 : b);
        }
        return f;
    }();
    return fold;
}

// Reads a list file of CR LF lines and sorts its lines.
inline SortedLines Sort(const char* path) {
    SortedLines sorted{ReadWhole(path), {}};
    const std::string& bytes = sorted.bytes;
    const auto& fold = Fold();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    sorted.lines.reserve(static_cast<std::size_t>(std::count(begin, end, '\n')) + 1);
    for (const char* p = begin; p < end;) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        stop = stop != nullptr ? stop : end;
        const std::size_t length = static_cast<std::size_t>(stop - p) - (stop > p && stop[-1] == '\r');
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            prefix = (prefix << 8) | (i < length ? fold[static_cast<unsigned char>(p[i])] : 0u);
        }
        sorted.lines.push_back({prefix, static_cast<std::uint32_t>(p - begin)});
        p = stop + 1;
    }
    std::sort(sorted.lines.begin(), sorted.lines.end(),
              [](const Line& a, const Line& b) { return a.prefix < b.prefix; });
    return sorted;
}

// This process's peak resident memory in KiB (VmHWM). A spawned child reports its own: the
// rusage that wait4 gives a parent also counts the memory the child had before its exec.
inline long PeakKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kib;
}

} // namespace list_bound
