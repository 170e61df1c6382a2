// SPDX-License-Identifier: GPL-3.0-or-later
// The collection checker on small collections built from the input: folders, cheat files,
// symbolic links (to folders and files of the tree, to "." and "..", dangling, and out of the
// collection) and list lines. The check must finish, must read nothing outside the collection
// (watched with inotify), and must agree with the program: a listed entry is reported missing
// or refused exactly when LoadCheatText fails on it, and a relistable orphan's game name loads.
//
// Input: a sequence of operations, each a byte choosing the operation and bytes for its
// arguments; see Builder. The target works in a folder of its own.
#include "cheat_file.h"
#include "checker.h"
#include "collection_store.h"
#include "cp1252.h"
#include "errors.h"
#include "fuzz_check.h"
#include "game_list.h"
#include "line_text.h"
#include "machine_type.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantorel;
using vantorel::check::Finding;
using vantorel::check::FindingKind;

namespace {

// Name parts in Windows-1252: cases that clash, an accent (UTF-8 on disk), names the safe-name
// rule refuses, and names that read as something else (".", a trailing dot or space).
constexpr std::array<std::string_view, 16> kParts = {
    "a", "A", "b", "sub", "SUB", "\xE9", "\xC9", "x", "X", "con", "t ", "d.", "self", "up", ".", "?",
};

constexpr std::array<TMachineType, 2> kTypes = {TMachineType::PC, TMachineType::N64};

struct Setting {
    std::string base;    // holds the collection and the outside folder
    std::string work;    // the collection folder
    std::string outside; // a folder outside the collection, with a file and a sub-folder
    int watch = -1;      // inotify descriptor watching base, outside and outside/sub

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "vantorel-checker-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        base = fs::canonical(pattern).string();
        work = base + "/work";
        outside = base + "/outside";
        fs::create_directories(outside + "/sub");
        std::ofstream(outside + "/x.vrl") << "outside\n";
        std::ofstream(outside + "/sub/x.vrl") << "outside\n";
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        Check(watch >= 0, "inotify_init1");
        for (const std::string& folder : {base, outside, outside + "/sub"}) {
            Check(::inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_ACCESS) >= 0, "inotify_add_watch");
        }
    }
    ~Setting() {
        std::error_code ignored;
        fs::current_path("/", ignored);
        fs::remove_all(base, ignored);
    }

    // Whether anything outside the collection was opened or read since the last call. Opening the
    // collection folder itself shows as an event on base named "work".
    bool ReadOutside() const {
        bool outside_read = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0) {
                return outside_read;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string_view name = event->len > 0 ? event->name : "";
                if (name != "work") {
                    outside_read = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
};

// Builds the collection from the input bytes, each operation's arguments read in order. Folders 0 and 1 are
// Cheats/PC and Cheats/N64, 2 the collection folder itself, 3 Cheats; every folder made is added, and so is
// every file.
class Builder {
public:
    Builder(const std::uint8_t* data, std::size_t size, const Setting& setting)
        : data_(data), size_(size), setting_(setting) {}

    void Build() {
        for (const TMachineType type : kMachineTypes) {
            std::ofstream(setting_.work + "/" + std::string(NamesOf(type).main_list));
            fs::create_directories(setting_.work + "/Cheats/" + std::string(Caption(type)));
        }
        folders_ = {"Cheats/PC", "Cheats/N64", "", "Cheats"};
        for (int ops = 0; ops < 64 && at_ < size_; ++ops) {
            const std::uint8_t op = Next();
            std::error_code ignored; // names the file system refuses are simply not made
            switch (op % 5) {
            case 0: {
                const std::string& folder = Folder();
                const std::string path = Join(folder, DiskName());
                if (fs::create_directory(setting_.work + "/" + path, ignored)) {
                    folders_.push_back(path);
                }
                break;
            }
            case 1:
            case 2: {
                const std::string& folder = Folder();
                const std::string path = Join(folder, DiskName() + (op & 0x80 ? ".VRL" : ".vrl"));
                std::ofstream out(setting_.work + "/" + path, std::ios::binary);
                if (out << "cheat " << path << "\n") {
                    files_.push_back(path);
                }
                break;
            }
            case 3:
                MakeLink();
                break;
            default: {
                std::string& list = lists_[Next() % kTypes.size()];
                list += ListName() + (op & 0x80 ? "\n" : "\r\n");
            }
            }
        }
        for (std::size_t k = 0; k < kTypes.size(); ++k) {
            std::ofstream(setting_.work + "/" + std::string(NamesOf(kTypes[k]).main_list), std::ios::binary)
                << lists_[k];
        }
    }

private:
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    const std::string& Folder() { return folders_[Next() % folders_.size()]; }

    static std::string Join(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    // One or two parts, UTF-8 as on disk.
    std::string DiskName() {
        const std::uint8_t b = Next();
        std::string name(kParts[b % kParts.size()]);
        if (b & 0x80) {
            name += kParts[Next() % kParts.size()];
        }
        return Cp1252ToUtf8(name);
    }

    // One to three levels joined by "\" or "/", Windows-1252 as in a list; now and then a NUL.
    std::string ListName() {
        const std::uint8_t b = Next();
        std::string name;
        for (int level = 0; level <= b % 3; ++level) {
            if (level > 0) {
                name += (b & 0x40) ? "/" : "\\";
            }
            name += kParts[Next() % kParts.size()];
            if (Next() & 1) {
                name += kParts[Next() % kParts.size()];
            }
        }
        if ((b & 0xF8) == 0xF8) {
            name.push_back('\0');
        }
        return name;
    }

    // How to get from `folder` to the collection folder: one ".." per level.
    static std::string Up(const std::string& folder) {
        std::string up;
        for (std::size_t i = 0;
             !folder.empty() && i <= static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/'));
             ++i) {
            up += "../";
        }
        return up;
    }

    void MakeLink() {
        const std::uint8_t b = Next();
        const std::string& folder = Folder();
        const std::string name = DiskName() + (b & 0x80 ? ".vrl" : "");
        std::string target;
        switch (b % 6) {
        case 0:
            target = Up(folder) + folders_[Next() % folders_.size()];
            break;
        case 1:
            target = files_.empty() ? "nowhere" : Up(folder) + files_[Next() % files_.size()];
            break;
        case 2: {
            const std::string places[] = {
                setting_.outside, setting_.outside + "/sub", setting_.outside + "/x.vrl", setting_.base, "/",
                Up(folder) + ".."};
            target = places[Next() % std::size(places)];
            break;
        }
        case 3:
            target = Next() & 1 ? "." : "..";
            break;
        case 4:
            target = name; // a link to itself: a loop that leads nowhere
            break;
        default:
            target = DiskName();
        }
        std::error_code ignored;
        fs::create_symlink(target.empty() ? "." : target, setting_.work + "/" + Join(folder, name), ignored);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    const Setting& setting_;
    std::vector<std::string> folders_;
    std::vector<std::string> files_;
    std::array<std::string, kTypes.size()> lists_;
};

bool Loads(TMachineType type, const std::string& name) {
    try {
        LoadCheatText(type, name);
        return true;
    } catch (const CheatError&) {
        return false;
    }
}

void CheckAgreement(const check::Report& report) {
    for (const TMachineType type : kTypes) {
        const check::TypeReport& checked = report.types[static_cast<std::size_t>(type)];
        Check(checked.type == type, "the report keeps the types' order");
        // By line: reported missing or refused, or reached through a link out of the collection.
        std::map<std::size_t, bool> missing;
        std::map<std::size_t, bool> outside;
        for (const Finding& f : checked.findings) {
            for (const std::size_t line : f.lines) {
                if (f.kind == FindingKind::Missing || f.kind == FindingKind::UnsafeName) {
                    missing[line] = true;
                } else if (f.kind == FindingKind::OutsideLink) {
                    outside[line] = true;
                }
            }
            if (f.kind == FindingKind::Orphan && f.relistable) {
                Check(Loads(type, f.names.at(0)), "a relistable orphan's name loads", f.names[0]);
            }
        }
        const CollectionStore store;
        const std::vector<std::string> listed = SplitLines(ReadListFile(store, type, "list").bytes);
        Check(listed.size() == checked.listed, "the checker counts the entries the windows show");
        // A name listed again is checked once, on its first line.
        std::map<std::string, std::size_t> first_line;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const std::string& name = listed[i];
            const std::size_t line = first_line.emplace(name, i + 1).first->second;
            if (name.empty() || outside.count(line) != 0) {
                continue; // an empty entry is reported as such; through an outside link, not known
            }
            Check(missing.count(line) == 0 ? Loads(type, name) : !Loads(type, name),
                  "the checker reports an entry missing exactly when the program cannot load it", name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setting setting;
    std::error_code ignored;
    fs::current_path(setting.base);
    fs::remove_all(setting.work, ignored);
    fs::create_directory(setting.work);
    Builder(data, size, setting).Build();
    fs::current_path(setting.work);
    setting.ReadOutside(); // forget the building

    check::Report report;
    try {
        report = check::CheckCollection({.threads = 1});
    } catch (const std::exception& e) {
        Check(false, "a collection made of folders, files and links can be checked", e.what());
    }
    Check(!setting.ReadOutside(), "the check reads nothing outside the collection");
    Check(report.Checked(), "the collection is complete");
    CheckAgreement(report);
    return 0;
}
