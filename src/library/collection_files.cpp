// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_files.h"

#include "cp1252.h"
#include "errors.h"
#include "file_io.h"
#include "inside_collection.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace vantorel {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows reserves these names for devices in every folder, in any case, alone or before an
// extension, and ignores spaces at the end of the stem ("CON .txt" is CON). The digits of COM and
// LPT include 0 and the superscripts ¹ ² ³ (bytes B9, B2, B3).
bool IsReservedDeviceName(std::string_view level) {
    std::string stem = FoldCaseCp1252(level.substr(0, level.find('.')));
    while (stem.ends_with(' ')) {
        stem.pop_back();
    }
    static constexpr std::array<std::string_view, 6> kPlain = {"con", "prn",    "aux",
                                                               "nul", "conin$", "conout$"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           ((stem[3] >= '0' && stem[3] <= '9') ||
            std::string_view("\xB9\xB2\xB3").find(stem[3]) != std::string_view::npos);
}

// Why `level` may not be stored, or nothing when it may.
std::optional<UnsafeLevel::Reason> UnsafeReasonOf(std::string_view level, char& character) {
    using Reason = UnsafeLevel::Reason;
    if (level.empty() || level == "." || level == "..") {
        return Reason::LeavesFolder;
    }
    for (const char c : level) {
        if (static_cast<unsigned char>(c) < 32) {
            character = c;
            return Reason::ControlCharacter;
        }
        if (std::string_view("?*:\"<>|").find(c) != std::string_view::npos) {
            character = c;
            return Reason::ForbiddenCharacter;
        }
    }
    if (level.ends_with('.')) {
        return Reason::EndsInDot;
    }
    if (level.ends_with(' ')) {
        return Reason::EndsInSpace;
    }
    if (IsReservedDeviceName(level)) {
        return Reason::ReservedDeviceName;
    }
    return std::nullopt;
}

// The entry of `folder` whose name matches `level` (Windows-1252) without regard to case:
// the exact name first (unless `exact` is empty), else the first match in byte order.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view level,
                                     const std::string& exact) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) {
        return std::nullopt;
    }
    const std::string wanted = FoldCaseCp1252(level);
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!exact.empty() && name == exact) {
            return std::string(name);
        }
        if (name.size() < wanted.size() || (best && name >= *best)) {
            continue; // a UTF-8 name is never shorter than its Windows-1252 form
        }
        const auto bytes = TryUtf8ToCp1252(name);
        if (bytes && FoldCaseCp1252(*bytes) == wanted) {
            best = std::string(name);
        }
    }
    return best;
}

std::optional<std::string> Resolve(std::string_view composed, bool for_writing) {
    const std::vector<std::string_view> levels = PathLevels(composed);
    if (levels.empty()) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string exact = Cp1252ToUtf8(levels[i]);
        const bool last = i + 1 == levels.size();
        if (auto entry = FindEntry(path, levels[i], exact)) {
            path = Join(path, *entry);
        } else if (last && for_writing) {
            path = Join(path, exact);
        } else {
            return std::nullopt;
        }
    }
    return path;
}

std::string ExactNativePath(std::string_view composed) {
    std::string path;
    for (const std::string_view level : PathLevels(composed)) {
        path = Join(path, Cp1252ToUtf8(level));
    }
    return path;
}

} // namespace

std::vector<std::string_view> PathLevels(std::string_view composed) {
    std::vector<std::string_view> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= composed.size(); ++i) {
        if (i == composed.size() || IsSeparator(composed[i])) {
            levels.push_back(composed.substr(start, i - start));
            start = i + 1;
        }
    }
    return levels;
}

bool IsSafeCollectionPath(std::string_view composed) {
    return !FirstUnsafeLevel(composed);
}

std::optional<UnsafeLevel> FirstUnsafeLevel(std::string_view composed) {
    for (const std::string_view level : PathLevels(composed)) {
        char character = '\0';
        if (const auto reason = UnsafeReasonOf(level, character)) {
            return UnsafeLevel{level, *reason, character};
        }
    }
    return std::nullopt;
}

std::string Join(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

std::optional<std::string> ResolveExisting(std::string_view composed) {
    // Most names are stored as composed: one stat answers, with no folder scan.
    const std::string exact = ExactNativePath(composed);
    struct stat st {};
    if (!exact.empty() && ::lstat(exact.c_str(), &st) == 0) {
        return exact;
    }
    return Resolve(composed, false);
}

std::optional<std::string> ResolveForWriting(std::string_view composed) {
    // The last level is always looked up in its folder, so that a file stored in another
    // case keeps its name on disk even where the file system itself ignores case.
    return Resolve(composed, true);
}

std::optional<std::string> FirstMatchInByteOrder(std::string_view name) {
    return FindEntry("", name, "");
}

std::string ReadCollectionFile(std::string_view composed, std::size_t max_bytes) {
    const auto path = ResolveExisting(composed);
    if (!path) {
        throw CannotOpenFile(composed);
    }
    return ReadWholeFile(*path, {composed}, max_bytes);
}

void WriteCollectionFile(std::string_view composed, std::string_view bytes) {
    const auto path = ResolveForWriting(composed);
    if (!path) {
        throw CannotCreateFile(composed);
    }
    WriteCollectionFileAt(*path, bytes, composed);
}

void WriteCollectionFileAt(const std::string& native_path, std::string_view bytes, std::string_view shown) {
    RequireInsideCollection(native_path, {shown});
    WriteWholeFile(native_path, bytes, {shown}, InPlace::ExtendOnly);
}

} // namespace vantorel
