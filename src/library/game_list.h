// SPDX-License-Identifier: GPL-3.0-or-later
// The list files: one per machine type, one game name per line, in the order of adding.
#pragma once

#include "collection_lock.h"
#include "collection_store.h"
#include "display_order.h"
#include "folder_snapshot.h"
#include "line_text.h"
#include "machine_type.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The largest list file read, 256 MiB: a larger one fails as a file that cannot be opened, before
// any of it is held. The main window's list then takes at most 16,000,000 of its entries (past
// that, "Unable to insert a line").
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;

// Which entry of the working folder is a type's list file. The type's three spellings of its
// name (the main window's, and the Add Cheats dialog's read and write names) differ only in
// case, and all name one file: among the entries whose names match them without regard to case,
// the first in byte order ("PCLIST.TXT" before "Pclist.txt" before "pclist.txt"). Every read and
// write of a list uses it: the main window's, the add's, vantorel-check's and --relist's.
inline constexpr MatchRule kListFileRule = MatchRule::FirstInByteOrder;

// The type's list file in a snapshot of the working folder, by kListFileRule.
std::optional<std::uint32_t> FindListFile(const FolderSnapshot& working_folder, TMachineType type);

// A list file as read: its name in the working folder, where that leads, and its bytes.
struct ListFile {
    std::string name;
    StoreEntry entry;
    std::string bytes;
};

// Reads the type's list file whole; fails with CannotOpenFile naming it `shown`.
ListFile ReadListFile(const CollectionStore& store, TMachineType type, std::string_view shown);

// A list file as the main window shows it: its bytes read once, and its entries as their starts
// in those bytes, in display order. Holds no string per entry.
class ShownGameList {
public:
    ShownGameList() = default;
    ShownGameList(std::string bytes, std::vector<std::uint32_t> starts, bool cut)
        : bytes_(std::move(bytes)), starts_(std::move(starts)), cut_(cut) {}

    std::size_t size() const { return starts_.size(); }
    // The entry in display position `row`, as the list file holds it.
    std::string_view operator[](std::size_t row) const { return EntryAt(bytes_, starts_[row]); }
    // Whether the file holds more entries than were taken.
    bool cut() const { return cut_; }

private:
    std::string bytes_;
    std::vector<std::uint32_t> starts_; // the sort's keys are gone: four bytes an entry
    bool cut_ = false;
};

// The type's list file, read under the main window's name, with at most `capacity` entries:
// those first in the file (SplitLines), in display order.
ShownGameList LoadGameList(TMachineType type, std::size_t capacity);

// One locked read-modify-write of a type's list file: an add's steps 1 and 3, and --relist.
// It holds the CollectionLock from before the read until it is gone, so no other writer's name
// can be lost between the read and the write.
class GameListUpdate {
public:
    // Takes the lock (a wait for it that runs out fails with CollectionBusy and the list's write
    // name), then reads the list under the Add Cheats dialog's read name (CannotOpenFile).
    GameListUpdate(const CollectionStore& store, TMachineType type);

    // The list as read (its bytes until the first AppendGameName takes them over).
    const ListFile& read() const { return read_; }

    // Reads the list again, still under the lock, dropping the names appended so far: for a
    // caller that planned its names on another reading of the list and must plan them anew.
    void Reread();

    // Appends `name` to the list text by the line rules, its breaks made CR LF on the first call.
    // Writes nothing. A list holding a NUL fails with ListHoldsNul: its names after the NUL could
    // never be shown.
    void AppendGameName(std::string_view name);

    // The text Write() writes: the list as read, with the names appended so far.
    std::string_view text() const { return taken_ ? text_ : read_.bytes; }

    // Fails with CannotCreateFile under the write name, before anything is written, when the list
    // could not be written where it was read: through a link out of the collection or into its
    // cheat folders.
    void RequireWritable() const;

    // Writes the text back to the very file read; should it have gone since, it is made again
    // under the name it had.
    void Write() const;

private:
    bool WritableWhereRead() const;

    const CollectionStore& store_;
    TMachineType type_;
    const MachineTypeNames& names_;
    CollectionLock lock_;
    ListFile read_;
    bool writable_; // decided once for each reading of the list
    std::string text_;
    bool taken_ = false;
};

} // namespace vantorel
