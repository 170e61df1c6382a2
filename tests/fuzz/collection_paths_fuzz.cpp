// SPDX-License-Identifier: GPL-3.0-or-later
// Cheat paths from arbitrary game names, found by the collection store on a small collection
// made once per process: each level is the entry the matching rule picks (a run of separators
// parting two levels once), the names found never leave Cheats/<type>/, links end where the
// kernel would take them, a cheat is written only where one belongs, and reading a cheat reads
// exactly that file or fails as a missing file does.
//
// Input: the first byte picks the machine type, the rest is the game name. The target works in
// a folder of its own, so the fuzzer must be given absolute corpus and artifact paths.
#include "cheat_file.h"
#include "collection_store.h"
#include "cp1252.h"
#include "errors.h"
#include "fuzz_check.h"
#include "game_list.h"
#include "line_text.h"
#include "machine_type.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vantorel;

namespace {

std::string FoldCase(std::string_view cp1252) {
    std::string folded(cp1252);
    for (char& c : folded) {
        c = static_cast<char>(FoldCaseCp1252(static_cast<unsigned char>(c)));
    }
    return folded;
}

// A native (UTF-8) name folded as the collection compares names; nothing when it has no
// Windows-1252 form.
std::optional<std::string> FoldNative(std::string_view utf8) {
    const auto bytes = TryUtf8ToCp1252(utf8);
    return bytes ? std::optional(FoldCase(*bytes)) : std::nullopt;
}

// The non-empty pieces between separators.
std::vector<std::string> Split(std::string_view path, std::string_view separators) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || separators.find(path[i]) != separators.npos) {
            if (i > start) {
                levels.emplace_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return levels;
}

// The collection: names differing only in case, accented names, a sub-folder, a folder named
// like a cheat file, a name that is not UTF-8, a dangling link, and links to a folder and a file
// outside the working folder. Each file holds its own path, with a lone LF.
struct Collection {
    std::string base;                         // holds the working folder and the outside one
    std::string work;                         // the working folder
    std::map<std::string, std::string> files; // real path -> bytes
    std::vector<std::string> links_out;       // levels under Cheats/PC that lead outside

    Collection() {
        std::string pattern = (fs::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        base = fs::canonical(pattern).string(); // /tmp may itself be a link
        work = base + "/work";
        // clang-format off
        const char* tree[] = {
            "pclist.txt", "PCLIST.TXT", "n64list.txt", "PSX2LIST.txt", "GBList.txt", "gblist.txt",
            "Cheats/PC/Game.vrl", "Cheats/PC/GAME.vrl", "Cheats/PC/game.VRL",
            "Cheats/PC/\xC3\x89lan.vrl", "Cheats/PC/\xC3\xA9LAN.vrl",   // Élan, éLAN
            "Cheats/PC/Sub/Inner.vrl", "Cheats/PC/sub/inner.vrl", "Cheats/PC/SUB/x.vrl",
            "Cheats/PC/\xE9t\xE9.vrl",                                // Latin-1 bytes, not UTF-8
            "Cheats/Pc/Other.vrl", "cheats/PC/Lower.vrl", "Cheats/n64/Tarvo.vrl",
            "Cheats/GB/\xC5\xA0velo.vrl", "Cheats/GB/\xC5\xA1VELO.vrl", // Švelo, šVELO
            "Cheats/GB/\xC5\xB8.vrl",                                  // Ÿ
            "Cheats/PSX",                                              // a file, not a folder
            "outside/secret.vrl", "outside/Game.vrl", "outside.vrl", "Cheats/outside.vrl",
        };
        // clang-format on
        for (const char* path : tree) {
            const fs::path full =
                fs::path(std::string_view(path).starts_with("outside") ? base : work) / path;
            fs::create_directories(full.parent_path());
            const std::string bytes = std::string("file ") + path + "\nend";
            std::ofstream(full, std::ios::binary) << bytes;
            files[fs::canonical(full).string()] = bytes;
        }
        fs::create_directories(work + "/Cheats/PC/Folder.vrl");
        fs::create_directories(work + "/Cheats/DC");
        fs::create_symlink("../../../outside", work + "/Cheats/PC/Outside");
        fs::create_symlink("../../../outside/secret.vrl", work + "/Cheats/PC/Secret.vrl");
        fs::create_symlink("nowhere.vrl", work + "/Cheats/PC/Dangling.vrl");
        links_out = {"Outside", "Secret.vrl"};
        fs::current_path(work);
        CheckListNames();
    }
    ~Collection() {
        std::error_code ignored;
        fs::current_path(base, ignored);
        fs::remove_all(base, ignored);
    }

    // Every list is the first of its matching names in byte order, in the working folder itself.
    static void CheckListNames() {
        const CollectionStore store;
        for (const TMachineType type : kMachineTypes) {
            try {
                const ListFile list = ReadListFile(store, type, "list");
                Check(list.name.find('/') == list.name.npos &&
                          FoldNative(list.name) == FoldCase(NamesOf(type).main_list),
                      "a list file is found in the working folder", list.name);
            } catch (const CannotOpenFile&) {
                Check(type == TMachineType::DC || type == TMachineType::PSX, "a present list is read");
            }
        }
        Check(ReadListFile(store, TMachineType::PC, "pclist.txt").name == "PCLIST.TXT",
              "the first match in byte order, whatever the spelling asked for");
    }
};

// The matching rule, entry by entry: the exact name, else the first case-insensitive match in
// byte order; for writing, a missing last level takes the composed name.
std::optional<std::string> ModelResolve(const std::vector<std::string>& levels, bool for_writing) {
    std::string path;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string exact = Cp1252ToUtf8(levels[i]);
        const std::string wanted = FoldCase(levels[i]);
        std::optional<std::string> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(path.empty() ? "." : path, error)) {
            const std::string name = entry.path().filename().string();
            if (name == exact) {
                found = name;
                break;
            }
            if (FoldNative(name) == wanted && (!found || name < *found)) {
                found = name;
            }
        }
        if (!found && !(for_writing && i + 1 == levels.size())) {
            return std::nullopt;
        }
        path = (path.empty() ? "" : path + "/") + found.value_or(exact);
        if (i + 1 < levels.size() && !fs::is_directory(path, error)) {
            return std::nullopt; // a folder level that is no folder (links followed)
        }
    }
    return path;
}

// Where the kernel takes a path: the last level's links followed (one to nowhere to where a
// write through it would make its target), below the real path of its folder. The last level is
// not asked for its own real path, which a name too long for the file system has none of.
fs::path KernelPlace(fs::path path) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return fs::weakly_canonical(path.parent_path(), error) / path.filename();
}

void CheckInsideTypeFolder(const std::string& resolved, TMachineType type) {
    const std::vector<std::string> levels = Split(resolved, "/");
    Check(levels.size() >= 3, "a cheat lies below Cheats/<type>/", resolved);
    for (const std::string& level : levels) {
        Check(!level.empty() && level != "." && level != "..", "no level leaves its folder", resolved);
    }
    Check(FoldNative(levels[0]) == "cheats", "first level is Cheats", resolved);
    Check(FoldNative(levels[1]) == FoldCase(Caption(type)), "second level is the type", resolved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Collection collection;
    if (size == 0) {
        return 0;
    }
    const TMachineType type = kMachineTypes[data[0] % kMachineTypes.size()];
    const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string composed = CheatFileName(type, name);
    // what() is a C string: a message holding a NUL ends there.
    const std::string cannot_open = ("Cannot open file " + composed).c_str();

    std::string message;
    std::string text;
    try {
        text = LoadCheatText(type, name);
    } catch (const CannotOpenFile& e) {
        message = e.what();
    }

    if (!IsSafeCollectionPath(composed)) {
        Check(message == cannot_open, "a refused name reads as a missing file", composed);
        return 0;
    }

    const std::vector<std::string> levels = Split(composed, "\\/");
    const CollectionStore store;
    const std::optional<std::string> modelled = ModelResolve(levels, false);
    const std::optional<std::string> modelled_for_writing = ModelResolve(levels, true);
    // Where the store's entry is, links followed, against where the kernel takes the model's.
    const auto same_place = [&](const std::optional<StoreEntry>& entry,
                                const std::optional<std::string>& model) {
        if (!entry || !model) {
            return !entry && !model;
        }
        return KernelPlace(entry->path()) == KernelPlace(*model);
    };
    const std::optional<StoreEntry> existing = store.Find(composed, MatchRule::ExactFirst);
    const std::optional<StoreEntry> for_writing = store.Find(composed, MatchRule::ExactFirst, true);
    Check(same_place(existing, modelled), "Find follows the matching rule", composed);
    Check(same_place(for_writing, modelled_for_writing), "Find for writing follows the matching rule",
          composed);
    for (const auto& resolved : {modelled, modelled_for_writing}) {
        if (resolved) {
            CheckInsideTypeFolder(*resolved, type);
        }
    }
    if (for_writing && CheatPlaces(store).Holds(*for_writing)) {
        const std::string real = KernelPlace(for_writing->path()).string();
        Check(real.starts_with(collection.work + "/Cheats/") && real.ends_with(".vrl"),
              "a cheat is written only in the collection's Cheats folder, as a .vrl file", composed);
    }
    const std::optional<std::string> existing_path = modelled;

    // What was read is the resolved file, or nothing; outside the working folder only through
    // a link the collection itself holds.
    std::error_code error;
    const fs::path real = existing_path ? fs::canonical(*existing_path, error) : fs::path();
    const auto file = existing_path && !error ? collection.files.find(real.string()) : collection.files.end();
    if (file == collection.files.end()) {
        Check(message == cannot_open, "a missing cheat fails to open", composed);
        return 0;
    }
    Check(message.empty() && text == NormalizeLineBreaks(file->second), "the cheat read is the resolved file",
          composed);
    const bool outside = !file->first.starts_with(collection.work + "/");
    const std::string third = Split(*existing_path, "/")[2];
    Check(!outside || third == collection.links_out[0] || third == collection.links_out[1],
          "only the collection's own links lead outside", composed);
    return 0;
}
