// SPDX-License-Identifier: GPL-3.0-or-later
// The list files: one per machine type, one game name per line, in the order of adding.
#pragma once

#include "display_order.h"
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

// Which file on disk is a type's list file. The type's three spellings of its name (the main
// window's, and the Add Cheats dialog's read and write names) differ only in case, and all name
// one file: among the working folder's entries whose names match them without regard to case,
// the first in byte order ("PCLIST.TXT" before "Pclist.txt" before "pclist.txt"). Every read
// and write of a list uses it: the main window's, the add's and vantorel-check's with --relist.
// Nothing when no entry matches.
std::optional<std::string> FindListFile(TMachineType type);

// A list file as read: where it is on disk and its bytes.
struct ListFile {
    std::string path;
    std::string bytes;
};

// Reads the type's list file whole; fails with CannotOpenFile naming it `shown`.
ListFile ReadListFile(TMachineType type, std::string_view shown);

// Writes `text` to the very file `read` came from, as the collection's files are written (see
// WriteCollectionFile); should it have gone since, it is made again under the name it had.
// Failures name the list by the Add Cheats dialog's write name.
void WriteListFile(TMachineType type, const ListFile& read, std::string_view text);

// The entries of the type's list file, in file order; fails under the main window's name.
std::vector<std::string> LoadGameList(TMachineType type);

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
// those first in the file.
ShownGameList LoadShownGameList(TMachineType type, std::size_t capacity);

// The type's list text as the Add Cheats dialog reads it, its line breaks made CR LF; fails
// under the dialog's read name.
std::string ListTextForAdd(TMachineType type);

// That text with `name` appended. Writes nothing.
std::string AppendGameName(TMachineType type, std::string_view name);

} // namespace vantorel
