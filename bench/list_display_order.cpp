// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the entries of ./pclist.txt as the main window lists them, one a line, for
// bench/x11_list_startup.sh to compare with the order of its floor.
#include "game_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main() {
    const vantorel::ShownGameList list = vantorel::LoadGameList(vantorel::TMachineType::PC, SIZE_MAX);
    for (std::size_t row = 0; row < list.size(); ++row) {
        std::fwrite(list[row].data(), 1, list[row].size(), stdout);
        std::fputc('\n', stdout);
    }
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
