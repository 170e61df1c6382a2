// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_backup.h"

#include "errors.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = kLetters[pick(generator)];
    }
    return suffix;
}

} // namespace

std::optional<CheatBackup> CheatBackup::Keep(const std::string& native_path, const ShownName& shown) {
    const std::string target = FollowLinks(native_path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = folder + "/.vantorel-" + RandomSuffix() + ".bak";
        if (::link(target.c_str(), backup.c_str()) == 0) {
            return CheatBackup(target, std::move(backup));
        }
        if (errno == ENOSPC || errno == EDQUOT) {
            throw StreamWriteError();
        }
        if (errno != EEXIST) {
            break;
        }
    }
    throw CannotCreateFile(shown.text, shown.encoding);
}

bool CheatBackup::Restore() {
    return std::rename(backup_.c_str(), target_.c_str()) == 0;
}

void CheatBackup::Discard() {
    ::unlink(backup_.c_str());
}

} // namespace vantorel
