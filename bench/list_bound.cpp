// SPDX-License-Identifier: GPL-3.0-or-later
// The list bound as a whole process of its own: sorts ./pclist.txt, prints its peak resident
// memory in KiB and exits. bench/ui runs it beside the program's own start-up.
#include "list_bound.h"

int main() {
    const list_bound::SortedLines sorted = list_bound::Sort("pclist.txt");
    std::printf("%ld\n", list_bound::PeakKiB());
    return sorted.lines.empty() ? 1 : 0;
}
