// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine_type.h"

namespace vantorel {

// Looks up a type's names with the enumerator's value as the index, so the rows must keep the
// order of TMachineType, and at() throws std::out_of_range for a value that has no row.
const MachineTypeNames& NamesOf(TMachineType type) {
    static constexpr std::array<MachineTypeNames, 6> kNames = {{
        {"PC", "Cheats\\PC\\", "pclist.txt", "Pclist.txt", "pclist.txt"},
        {"N64", "Cheats\\N64\\", "N64list.txt", "n64list.txt", "n64list.txt"},
        {"PSX2", "Cheats\\PSX2\\", "psx2list.txt", "PSX2list.txt", "PSX2list.txt"},
        {"PSX", "Cheats\\PSX\\", "psxlist.txt", "PSXlist.txt", "PSXlist.txt"},
        {"DC", "Cheats\\DC\\", "DClist.txt", "dclist.txt", "DClist.txt"},
        {"GB", "Cheats\\GB\\", "GBList.txt", "GBlist.txt", "GBlist.txt"},
    }};
    return kNames.at(static_cast<std::size_t>(type));
}

} // namespace vantorel
