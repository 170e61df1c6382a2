// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt program does to show a sorted game list: the floor that the program's whole
// start-up is measured against (bench/x11_list_startup.sh). It reads ./pclist.txt once, keeps
// where each CR LF line starts and how long it is, sorts the lines on their first eight
// case-folded bytes taken as one number (then, where those are equal, on the rest of the folded
// bytes, and on the place in the file where all are), and makes a QString only for the rows the
// view paints. It shares no code with the program; its folding knows ASCII letters only, which is
// all the bench's lists hold.
//   list_window_floor            shows the list in a window titled "List floor"
//   list_window_floor --print    writes the sorted names, one a line, and exits
#include "plain_read.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line {
    std::uint64_t prefix;
    std::uint32_t start, length;
};

std::string ReadWhole(const char* path) {
    int fd = -1;
    std::string bytes(plain::OpenForReading(path, fd), '\0');
    plain::ReadAllAndClose(fd, bytes.data(), bytes.size(), path);
    return bytes;
}

constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        fold[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    return fold;
}();

std::vector<Line> SortedLines(const std::string& bytes) {
    const char* const text = bytes.data();
    const char* const end = text + bytes.size();
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text, end, '\n')) + 1);
    for (const char* p = text; p < end;) {
        const char* stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        stop = stop != nullptr ? stop : end;
        const auto length = static_cast<std::uint32_t>(stop - p) - (stop > p && stop[-1] == '\r');
        std::uint64_t prefix = 0;
        for (std::uint32_t i = 0; i < 8; ++i) {
            prefix = (prefix << 8) | (i < length ? kFold[static_cast<unsigned char>(p[i])] : 0u);
        }
        lines.push_back({prefix, static_cast<std::uint32_t>(p - text), length});
        p = stop + 1;
    }
    std::sort(lines.begin(), lines.end(), [text](const Line& a, const Line& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        const std::uint32_t shorter = std::min(a.length, b.length);
        for (std::uint32_t i = 8; i < shorter; ++i) {
            const unsigned char x = kFold[static_cast<unsigned char>(text[a.start + i])];
            const unsigned char y = kFold[static_cast<unsigned char>(text[b.start + i])];
            if (x != y) {
                return x < y;
            }
        }
        return a.length != b.length ? a.length < b.length : a.start < b.start;
    });
    return lines;
}

class LineModel : public QAbstractListModel {
public:
    LineModel(std::string bytes, std::vector<Line> lines)
        : bytes_(std::move(bytes)), lines_(std::move(lines)) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        const Line& line = lines_[static_cast<std::size_t>(index.row())];
        return QString::fromLatin1(bytes_.data() + line.start, static_cast<qsizetype>(line.length));
    }

private:
    std::string bytes_;
    std::vector<Line> lines_;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--print") {
        const std::string bytes = ReadWhole("pclist.txt");
        for (const Line& line : SortedLines(bytes)) {
            std::fwrite(bytes.data() + line.start, 1, line.length, stdout);
            std::fputc('\n', stdout);
        }
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    std::string bytes = ReadWhole("pclist.txt");
    std::vector<Line> lines = SortedLines(bytes);
    LineModel model(std::move(bytes), std::move(lines));
    QWidget window;
    window.setWindowTitle(QStringLiteral("List floor"));
    window.resize(725, 459);
    QListView view(&window);
    view.setGeometry(8, 32, 153, 369);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    window.show();
    return application.exec();
}
