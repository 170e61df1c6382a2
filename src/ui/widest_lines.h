// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the widest lines of a long text without laying out every line: each line's width is
// estimated from its characters' advances, and only the lines that may be the widest are left
// to be measured exactly.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace vantorel {

// `advances` gives each byte's width in pixels (a tab's: the most it can advance). Returns the
// lines (numbered from 0, broken at CR LF, a lone CR or a lone LF) whose estimate comes within
// `slack` pixels of the widest estimate, widest first (the earlier of two as wide), at most
// `most` of them.
std::vector<std::size_t> WidestLineCandidates(std::string_view text, const std::array<float, 256>& advances,
                                              float slack, std::size_t most);

} // namespace vantorel
