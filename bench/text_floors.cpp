// SPDX-License-Identifier: GPL-3.0-or-later
// The plain floors of showing, copying and exporting a cheat, for bench/x11_show_cheat.sh and
// bench/x11_text_area.sh: nothing of the program's own code, only the work no text area can
// skip. For the cheat file given:
//   show:   the file read, decoded to UTF-8 through a table and its line starts found
//           (show_floor.h), timed once in this process;
//   copy:   a memcpy of the text as the text area holds it (UTF-8), and its encoding as the
//           clipboard's text (UTF-16, decoded by a plain loop);
//   export: its encoding back to Windows-1252 (a plain UTF-8 decoding loop), then a durable
//           write of the bytes: a new file in the target's folder, written, fsync'ed, renamed
//           over the target and the folder fsync'ed.
// Prints the time in milliseconds as "show MS", or the median of each of the others as "copy
// MS" and "export MS".
//   text_floors --show CHEAT_FILE
//   text_floors CHEAT_FILE TARGET_FOLDER [runs]
#include "show_floor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using show_floor::kHigh;

std::string ToUtf8(const std::string& cp1252) {
    const show_floor::Bytes utf8 = show_floor::ToUtf8(cp1252.data(), cp1252.size());
    return std::string(utf8.data.get(), utf8.size);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Body> double Time(Body body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The clipboard's copy: the held UTF-8 copied, then decoded to UTF-16.
void Copy(const std::string& utf8, std::vector<char16_t>& out) {
    std::string copy(utf8.size(), '\0');
    std::memcpy(copy.data(), utf8.data(), utf8.size());
    out.resize(copy.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < copy.size();) {
        const auto c = static_cast<unsigned char>(copy[i]);
        if (c < 0x80) {
            out[n++] = c;
            i += 1;
        } else if (c < 0xE0) {
            out[n++] = static_cast<char16_t>(((c & 0x1F) << 6) | (copy[i + 1] & 0x3F));
            i += 2;
        } else {
            out[n++] = static_cast<char16_t>(((c & 0x0F) << 12) | ((copy[i + 1] & 0x3F) << 6) |
                                             (copy[i + 2] & 0x3F));
            i += 3;
        }
    }
    out.resize(n);
}

// The held UTF-8 back to Windows-1252, then written durably over `target`.
void Export(const std::string& utf8, const std::string& folder, const std::string& target) {
    std::string bytes(utf8.size(), '\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char16_t u;
        if (c < 0x80) {
            u = c;
            i += 1;
        } else if (c < 0xE0) {
            u = static_cast<char16_t>(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else {
            u = static_cast<char16_t>(((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) |
                                      (utf8[i + 2] & 0x3F));
            i += 3;
        }
        unsigned char byte = static_cast<unsigned char>(u);
        if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) {
            const auto* at = std::find(std::begin(kHigh), std::end(kHigh), u);
            byte = static_cast<unsigned char>(0x80 + (at - std::begin(kHigh)));
        }
        bytes[n++] = static_cast<char>(byte);
    }
    bytes.resize(n);
    const std::string temp = folder + "/.floor.tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left);
        if (written <= 0) {
            std::perror("write");
            std::exit(1);
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("export");
        std::exit(1);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--show") == 0) {
        show_floor::Shown shown; // freed after the timing, as a text area keeps its text
        const double ms = Time([&] { shown = show_floor::ReadDecodeIndex(argv[2]); });
        std::printf("show %.2f\n", ms);
        return shown.line_starts.empty() ? 1 : 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s --show CHEAT_FILE\n       %s CHEAT_FILE TARGET_FOLDER [runs]\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string cheat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string utf8 = ToUtf8(cheat);
    const std::string folder = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
    std::vector<double> copy;
    std::vector<double> exported;
    std::vector<char16_t> clipboard;
    for (int i = 0; i < runs; ++i) {
        copy.push_back(Time([&] { Copy(utf8, clipboard); }));
        exported.push_back(Time([&] { Export(utf8, folder, folder + "/floor.cht"); }));
    }
    std::printf("copy %.2f\nexport %.2f\n", Median(copy), Median(exported));
    return clipboard.empty() ? 1 : 0;
}
