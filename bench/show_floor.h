// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of showing a cheat, the least work any text area needs before it can draw a cheat
// file: read the file, decode its Windows-1252 bytes to UTF-8 through a 256-entry table, and
// find where each line starts with memchr. Plain code, none of the program's, written apart
// from it so that a fault or a slowdown in the program cannot move the floor. bench/ui times it
// in process beside the shown cheat, bench/text_floors as a process of its own beside the
// whole program under X (bench/x11_show_cheat.sh).
#pragma once

#include "plain_read.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace show_floor {

// Windows-1252's 0x80-0x9F; the other bytes are Latin-1. The five undefined bytes stand for the
// C1 control of their value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t Decode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t{byte};
}

// A byte's UTF-8 form: one to three bytes.
struct Form {
    unsigned char length;
    char bytes[3];
};

inline const std::array<Form, 256>& Forms() {
    static const std::array<Form, 256> forms = [] {
        std::array<Form, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const char16_t u = Decode(static_cast<unsigned char>(b));
            Form& f = table[static_cast<std::size_t>(b)];
            if (u < 0x80) {
                f = {1, {static_cast<char>(u), 0, 0}};
            } else if (u < 0x800) {
                f = {2, {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F)), 0}};
            } else {
                f = {3,
                     {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (u & 0x3F))}};
            }
        }
        return table;
    }();
    return forms;
}

// The file's bytes whole, in a buffer no one writes before the read does.
struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

inline Bytes Read(const char* path) {
    int fd = -1;
    const std::size_t size = plain::OpenForReading(path, fd);
    Bytes bytes{std::make_unique_for_overwrite<char[]>(size), size};
    plain::ReadAllAndClose(fd, bytes.data.get(), size, path);
    return bytes;
}

// The UTF-8 text, one table look-up a byte, into a buffer room enough for three bytes each:
// pages past the text's end are never touched.
inline Bytes ToUtf8(const char* cp1252, std::size_t size) {
    const auto& forms = Forms();
    Bytes utf8{std::make_unique_for_overwrite<char[]>(3 * size), 0};
    char* out = utf8.data.get();
    for (std::size_t i = 0; i < size; ++i) {
        const Form& f = forms[static_cast<unsigned char>(cp1252[i])];
        for (unsigned k = 0; k < f.length; ++k) {
            *out++ = f.bytes[k];
        }
    }
    utf8.size = static_cast<std::size_t>(out - utf8.data.get());
    return utf8;
}

struct Shown {
    Bytes utf8;
    std::vector<std::size_t> line_starts;
};

// What a text area holds once a cheat is in it: the UTF-8 text and where each line starts.
inline Shown ReadDecodeIndex(const char* path) {
    Shown shown;
    {
        const Bytes cp1252 = Read(path);
        shown.utf8 = ToUtf8(cp1252.data.get(), cp1252.size);
    }
    const char* const begin = shown.utf8.data.get();
    const char* const end = begin + shown.utf8.size;
    shown.line_starts.push_back(0);
    for (const char* p = begin; (p = static_cast<const char*>(
                                     std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;) {
        shown.line_starts.push_back(static_cast<std::size_t>(++p - begin));
    }
    return shown;
}

} // namespace show_floor
