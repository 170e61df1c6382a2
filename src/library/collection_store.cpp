// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_store.h"

#include "collection_paths.h"
#include "cp1252.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

// As the kernel does: a chain of more links than this is a loop.
constexpr int kMaxLinks = 40;

// Device and inode together identify a folder whatever path led to it. An invalid descriptor gives
// nothing.
std::optional<FolderId> IdOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return FolderId{st.st_dev, st.st_ino};
}

// What the link `name` in `folder` holds; nothing when it is no link.
std::optional<std::string> ReadLinkAt(int folder, const std::string& name) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    // readlinkat neither ends the text with a null byte nor reports that it cut it short, so a
    // completely filled buffer is treated as a failure.
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::optional<std::string> RealPath(const std::string& path) {
    // With a null buffer realpath allocates the result itself, and it must go back through free.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        return std::nullopt;
    }
    return std::string(real.get());
}

// `path` with the folder `root` taken off its start ("" for `root` itself), or nothing when it
// does not lie in it.
std::optional<std::string> Below(const std::string& root, const std::string& path) {
    if (root == "/") {
        return path.substr(1);
    }
    if (path == root) {
        return std::string();
    }
    // The slash test keeps a sibling out: "/home/u/col2" starts with "/home/u/col" but does not
    // lie in it.
    if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
        return path.substr(root.size() + 1);
    }
    return std::nullopt;
}

std::vector<std::string> Pieces(std::string_view path) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string_view piece = path.substr(start, i - start);
            // Empty pieces and "." are dropped, but ".." is kept for the caller to resolve:
            // "a//./b/../c" gives a, b, .., c.
            if (!piece.empty() && piece != ".") {
                pieces.emplace_back(piece);
            }
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

bool FolderChain::Holds(FolderId folder) const {
    for (const Level& level : levels_) {
        if (level.id == folder) {
            return true;
        }
    }
    return false;
}

std::string StoreEntry::path() const {
    return Join(folder.path(), name);
}

// One walk through the collection's folders, from the working folder or a folder found before.
class CollectionStore::Walk {
public:
    explicit Walk(const CollectionStore& store) : store_(store) {
        // The chain owns a duplicate, so a FolderChain handed out later can close its descriptors
        // without closing the store's. When dup fails the chain stays empty, and started() must be
        // asked before fd(), which reads the last level.
        UniqueFd root(::dup(store.root()));
        if (root) {
            chain_.levels_.push_back({std::move(root), store.root_id_, ""});
        }
    }
    // Starts in a copy of `from`.
    Walk(const CollectionStore& store, const FolderChain& from) : store_(store) {
        for (const FolderChain::Level& level : from.levels_) {
            UniqueFd fd(::dup(level.fd.get()));
            if (!fd) {
                // All or nothing: a chain with a level missing would send a later ".." to the
                // wrong folder. A folder that was only named, without a descriptor, also ends
                // here.
                chain_.levels_.clear();
                return;
            }
            chain_.levels_.push_back({std::move(fd), level.id, level.path});
        }
        chain_.outside_ = from.outside_;
    }

    bool started() const { return !chain_.levels_.empty(); }
    void OpenNothingOutside() { open_outside_ = false; }
    int fd() const { return chain_.fd(); }
    // Moves the chain out, so the walk is finished afterwards.
    FolderChain Take() { return std::move(chain_); }

    // Goes into the folder `name` (as on disk) of the current folder, following it when it is a
    // link. False when it is missing, no folder, or its links lead nowhere.
    bool Enter(const std::string& name) {
        // Takes one plain name only. A slash or ".." would let the kernel cross several folders in
        // one call, past the rules Follow applies to each step.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            return false;
        }
        // Inside the collection the kernel must fail at a link, so that the code below can read it
        // and decide where it leads. Outside, the kernel follows links itself.
        const int follow = chain_.outside_ ? 0 : O_NOFOLLOW;
        UniqueFd child(::openat(fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
        if (child) {
            return Push(std::move(child), Join(chain_.path(), name));
        }
        // Either error can mean a link, depending on how the system reports O_NOFOLLOW together
        // with O_DIRECTORY. A plain file gives ENOTDIR too, but then ReadLinkAt finds no link and
        // the result is false.
        if (chain_.outside_ || (errno != ELOOP && errno != ENOTDIR)) {
            return false;
        }
        const std::optional<std::string> target = ReadLinkAt(fd(), name);
        return target && Follow(*target, nullptr);
    }

    // The entry `name` of the current folder, its link followed when it is one.
    std::optional<StoreEntry> End(std::string name, bool exists) {
        if (exists && !chain_.outside_) {
            if (const std::optional<std::string> target = ReadLinkAt(fd(), name)) {
                // Follow moves the chain to the folder that holds the target and replaces `name`,
                // so the entry returned describes the target and not the link.
                if (!Follow(*target, &name)) {
                    return std::nullopt;
                }
                struct stat st {};
                // Asked again because the link existed but its target may not: a link to a missing
                // file in an existing folder gives an entry with `exists` false. Where the folder
                // outside was only named there is no descriptor, so the test goes by path.
                exists = fd() >= 0 ? ::fstatat(fd(), name.c_str(), &st,
                                               chain_.outside_ ? 0 : AT_SYMLINK_NOFOLLOW) == 0
                                   : ::stat(Join(chain_.path(), name).c_str(), &st) == 0;
            }
        }
        return StoreEntry{std::move(chain_), std::move(name), exists};
    }

private:
    bool Push(UniqueFd fd, std::string path) {
        const std::optional<FolderId> id = IdOf(fd.get());
        if (!id) {
            return false;
        }
        chain_.levels_.push_back({std::move(fd), *id, std::move(path)});
        return true;
    }

    // Follows a link's `target` from the current folder: to a folder, or (with `end`) to the
    // entry it names, whose name goes to `end`.
    bool Follow(const std::string& target, std::string* end) {
        // The count runs over the whole walk, not per link, so two links naming each other end the
        // recursion between Enter and Follow at the limit.
        if (++links_ > kMaxLinks || target.empty()) {
            return false;
        }
        std::string rest = target;
        if (target.starts_with('/')) {
            // An absolute link counts as inside only when it names the working folder's own
            // path, or a file in a folder whose real path lies there.
            std::optional<std::string> below = Below(store_.root_real_, target);
            if (!below) {
                // Only the folder is resolved, since the last name may be a link the walk must
                // follow itself, or a missing file. If /mnt/alias leads to the working folder,
                // "/mnt/alias/a.vrl" becomes "a.vrl".
                const NativeSplit split = SplitNativePath(target);
                const std::optional<std::string> folder = RealPath(split.folder);
                below = folder ? Below(store_.root_real_, *folder) : std::nullopt;
                if (below) {
                    below = Join(*below, split.name);
                }
            }
            // The empty case matters: with an empty root, Below would accept any absolute path as
            // lying inside.
            if (!below || store_.root_real_.empty()) {
                return GoOutside(target, end);
            }
            // For a walk inside the collection this leaves just the working folder, which `rest`
            // is now relative to.
            chain_.levels_.resize(1);
            rest = *below;
        }
        const std::vector<std::string> pieces = Pieces(rest);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            if (pieces[i] == "..") {
                if (chain_.levels_.size() == 1) {
                    // Above the working folder: outside, whatever follows.
                    std::string path = store_.root_real_;
                    // The kernel resolves the remainder: from /home/u/col, a target "../x/y"
                    // becomes "/home/u/col/../x/y".
                    for (std::size_t k = i; k < pieces.size(); ++k) {
                        path = Join(path, pieces[k]);
                    }
                    return !store_.root_real_.empty() && GoOutside(path, end);
                }
                // Goes back to the descriptor the walk came through instead of asking the kernel
                // for "..", so a folder moved meanwhile cannot change where this leads.
                chain_.levels_.pop_back();
                continue;
            }
            if (last && end != nullptr) {
                // The last piece may itself be a link, read relative to the folder just reached.
                // As no pieces remain, the nested call can finish the job.
                if (const std::optional<std::string> next = ReadLinkAt(fd(), pieces[i])) {
                    return Follow(*next, end);
                }
                *end = pieces[i];
                return true;
            }
            // Enter may follow further links, so the chain can be somewhere quite different when
            // the next piece is handled.
            if (!Enter(pieces[i])) {
                return false;
            }
        }
        if (end != nullptr) {
            *end = "."; // the link names a folder, not a file
        }
        return true;
    }

    // Leaves the collection for `path`, which the kernel follows from here on.
    bool GoOutside(const std::string& path, std::string* end) {
        chain_.outside_ = true;
        // The folders walked so far do not lie above the new place, so none of them may stay for a
        // later ".." or for Holds.
        chain_.levels_.clear();
        std::string folder = path;
        if (end != nullptr) {
            NativeSplit split = SplitNativePath(path);
            folder = std::move(split.folder);
            *end = std::move(split.name);
        }
        if (!open_outside_) {
            // A level without a descriptor and with a zero identity keeps path() and fd() usable;
            // fd() then tells callers that nothing was opened.
            chain_.levels_.push_back({UniqueFd(), FolderId{}, std::move(folder)});
            return true;
        }
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return fd && Push(std::move(fd), folder);
    }

    const CollectionStore& store_;
    FolderChain chain_;
    // Links followed so far in this walk, checked against kMaxLinks.
    int links_ = 0;
    bool open_outside_ = true;
};

CollectionStore::CollectionStore() : root_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const std::optional<FolderId> id = root_ ? IdOf(root_.get()) : std::nullopt;
    if (!id) {
        // A folder that cannot be identified is treated like one that cannot be opened: root()
        // gives -1 and no walk starts.
        root_ = UniqueFd();
        return;
    }
    root_id_ = *id;
    // May stay empty. Absolute links then all count as outside, and a ".." above the working
    // folder fails.
    root_real_ = RealPath(".").value_or("");
}

std::optional<StoreEntry> CollectionStore::Find(std::string_view composed, MatchRule rule,
                                                bool may_be_new) const {
    const std::vector<std::string_view> levels = PathLevels(composed);
    Walk walk(*this);
    if (levels.empty() || !walk.started()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        // `rule` is not used for folders. For "Cheats\PC\Name.vrl" the loop looks up and enters
        // "Cheats" and "PC" by their names on disk, and only "Name.vrl" is matched by `rule`.
        const std::optional<std::string> name = FindInFolder(walk.fd(), levels[i], MatchRule::ExactFirst);
        if (!name || !walk.Enter(*name)) {
            return std::nullopt;
        }
    }
    std::optional<std::string> name = FindInFolder(walk.fd(), levels.back(), rule);
    if (!name) {
        if (!may_be_new) {
            return std::nullopt;
        }
        // Only the last level can be new; a missing folder has already ended the search. The name
        // is converted because it comes from the composed path and not from disk.
        return walk.End(Cp1252ToUtf8(levels.back()), false);
    }
    return walk.End(std::move(*name), true);
}

std::optional<FolderChain> CollectionStore::OpenFolder(const std::string& native_path) const {
    Walk walk(*this);
    if (!walk.started()) {
        return std::nullopt;
    }
    // Pieces are taken as exact names on disk, without a match rule, and a ".." makes Enter fail.
    // An empty path enters nothing and yields the working folder.
    for (const std::string& piece : Pieces(native_path)) {
        if (!walk.Enter(piece)) {
            return std::nullopt;
        }
    }
    return walk.Take();
}

std::optional<StoreEntry> CollectionStore::Follow(const FolderChain& folder, const std::string& name,
                                                  bool open_outside) const {
    // Works on a copy of the chain, so the caller's `folder` stays valid and unmoved, and one
    // folder can serve for many names.
    Walk walk(*this, folder);
    if (!walk.started()) {
        return std::nullopt;
    }
    if (!open_outside) {
        walk.OpenNothingOutside();
    }
    struct stat st {};
    // Inside, the link itself is tested, so even one with a missing target counts as existing and
    // End gets to read it. Outside, the kernel follows it.
    const bool exists =
        ::fstatat(folder.fd(), name.c_str(), &st, folder.outside() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    return walk.End(name, exists);
}

std::string CollectionStore::Read(const StoreEntry& entry, const ShownName& shown,
                                  std::size_t max_bytes) const {
    if (!entry.exists) {
        throw CannotOpenFile(shown.text, shown.encoding);
    }
    const UniqueFd fd = OpenForReading(entry.folder.fd(), entry.name, entry.outside(), shown);
    return ReadOpenFile(fd.get(), shown, max_bytes);
}

void CollectionStore::Write(const StoreEntry& entry, std::string_view bytes, const ShownName& shown) const {
    // Refused before anything touches the disk, so a link leading out of the collection can be
    // read through but not written through.
    if (entry.outside()) {
        throw CannotCreateFile(shown.text, shown.encoding);
    }
    WriteFileIn(entry.folder.fd(), entry.name, bytes, shown, InPlace::ExtendOnly);
}

CheatPlaces::CheatPlaces(const CollectionStore& store) {
    const std::optional<FolderChain> root = store.OpenFolder("");
    // Uses the same rule as Find does for folder levels, so both settle on the same folder when
    // several names differ only in case. The lookup happens once: a Cheats folder created later is
    // not noticed by this object.
    const std::optional<std::string> name =
        root ? FindInFolder(root->fd(), "Cheats", MatchRule::ExactFirst) : std::nullopt;
    const std::optional<FolderChain> cheats = name ? store.OpenFolder(*name) : std::nullopt;
    // When Cheats is missing or leads outside, `cheats_` stays empty and both Holds return false.
    if (cheats && !cheats->outside()) {
        cheats_ = cheats->id();
    }
}

bool CheatPlaces::Holds(const FolderChain& folder) const {
    // Compares identities along the chain, not path text. For Cheats/PC the chain is the working
    // folder, Cheats, PC, and the second matches. A link that went back out of Cheats took it off
    // the chain, so the folder it reached does not count.
    return cheats_ && !folder.outside() && folder.Holds(*cheats_);
}

bool CheatPlaces::Holds(const StoreEntry& entry) const {
    // The name is that of the final target, so a link "a.vrl" to "list.txt" is refused. It is
    // UTF-8 here, but ".vrl" has the same bytes in both encodings.
    return IsCheatFileName(entry.name) && Holds(entry.folder);
}

} // namespace vantorel
