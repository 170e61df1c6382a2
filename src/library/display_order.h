// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the main window's game list. Names are compared without regard to case; names
// that differ only in accents sit beside each other (the plain one first); blanks and
// punctuation come before digits, digits before letters, so empty names come first; letters
// that stand for two ("Æ", "Œ", "ß", "þ") sort as both. The order is fixed in the program, the
// same on every machine whatever its locale. Names that differ only in case keep their order
// in the list file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// Compares two Windows-1252 names in display order: negative, zero or positive. Zero exactly
// when the names differ at most in letter case.
int CompareForDisplay(std::string_view a, std::string_view b);

// The first eight weights of a name by which the display order compares it, as one number: a
// name with a smaller key comes first, so only names with equal keys need comparing whole.
std::uint64_t DisplayKey(std::string_view name);

// An entry of a list text: its key and where its name starts in the text (a text shorter than
// 4 GiB). Twelve bytes, as a list holds one for each of up to millions of entries.
#pragma pack(push, 4)
struct DisplayEntry {
    std::uint64_t key;
    std::uint32_t start;
};
#pragma pack(pop)
static_assert(sizeof(DisplayEntry) == 12);

// Puts the entries of `text` into display order, names that compare equal by their starts (so
// in file order). Each name runs from its start to the next CR, LF or NUL, or the text's end.
void SortForDisplay(std::string_view text, std::vector<DisplayEntry>& entries);

} // namespace vantorel
