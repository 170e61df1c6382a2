// SPDX-License-Identifier: GPL-3.0-or-later
// The six machine types of the collection and the names that belong to each.
#pragma once

#include <array>
#include <string_view>

namespace vantorel {

enum class TMachineType { PC, N64, PSX2, PSX, DC, GB };

// Every member in order: also the left-to-right order of the radio buttons in both windows.
inline constexpr std::array<TMachineType, 6> kMachineTypes = {
    TMachineType::PC,  TMachineType::N64, TMachineType::PSX2,
    TMachineType::PSX, TMachineType::DC,  TMachineType::GB,
};

// The three list file names of one type differ only in letter case and name one file.
struct MachineTypeNames {
    std::string_view caption;        // shown on the type's radio buttons
    std::string_view cheat_folder;   // prefix of a cheat path, ends with "\"
    std::string_view main_list;      // list file as the main window reads it
    std::string_view add_read_list;  // list file as the Add Cheats dialog reads it
    std::string_view add_write_list; // list file as the Add Cheats dialog writes it
};

const MachineTypeNames& NamesOf(TMachineType type);

inline std::string_view Caption(TMachineType type) {
    return NamesOf(type).caption;
}
inline std::string_view CheatFolderPrefix(TMachineType type) {
    return NamesOf(type).cheat_folder;
}

// The type of the radio button at `index` (0 for RadioButton1) in either window.
inline TMachineType MachineTypeAt(std::size_t index) {
    return kMachineTypes.at(index);
}

} // namespace vantorel
