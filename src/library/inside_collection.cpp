// SPDX-License-Identifier: GPL-3.0-or-later
#include "inside_collection.h"

#include "errors.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace vantorel {

namespace {

// Resolves the working folder and a write's target to real paths and lets the write go on only
// when the target lies below the folder. Links are followed first; a target that does not exist
// yet is judged by its folder's real path. A path that cannot be resolved is refused just like one
// outside.
std::optional<std::string> RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

// The real path of a file that may not exist yet: its folder's real path and its own name.
std::optional<std::string> RealPathOfTarget(const std::string& path) {
    struct stat st {};
    // lstat sees a link itself, so a link to nowhere goes to RealPath and fails there instead of
    // passing as a new name.
    if (::lstat(path.c_str(), &st) == 0) {
        return RealPath(path);
    }
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto real_folder = RealPath(folder.empty() ? "/" : folder);
    if (!real_folder || name == "." || name == "..") {
        return std::nullopt;
    }
    return *real_folder + (real_folder->ends_with('/') ? "" : "/") + name;
}

} // namespace

void RequireInsideCollection(const std::string& native_path, const ShownName& shown) {
    const auto root = RealPath(".");
    const auto target = RealPathOfTarget(FollowLinks(native_path));
    // The byte after the root must be a slash: with root /a/b, /a/b/c passes but /a/bc does not. A
    // root of "/" already ends in one, so it is tested apart.
    if (!root || !target ||
        !(*root == "/" ||
          (target->starts_with(*root) && target->size() > root->size() && (*target)[root->size()] == '/'))) {
        throw CannotCreateFile(shown.text, shown.encoding);
    }
}

} // namespace vantorel
