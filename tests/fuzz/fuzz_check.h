// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a fuzz target reports a broken property: a line naming it (and what it was
// checking, where given), then an abort, which libFuzzer keeps as a crash with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void Check(bool ok, const char* what, std::string_view detail = {}) {
    if (ok) {
        return;
    }
    if (detail.empty()) {
        std::fprintf(stderr, "property failed: %s\n", what);
    } else {
        std::fprintf(stderr, "property failed: %s [%.*s]\n", what, static_cast<int>(detail.size()),
                     detail.data());
    }
    std::abort();
}
