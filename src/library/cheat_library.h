// SPDX-License-Identifier: GPL-3.0-or-later
// The cheat library: machine types, the line text model, game lists, cheat files, export
// and the page layout of printing.
// Standard C++ and POSIX only; every failure is an exception derived from CheatError.
#pragma once

#include "cheat_export.h"
#include "cheat_file.h"
#include "collection_paths.h"
#include "collection_store.h"
#include "cp1252.h"
#include "display_order.h"
#include "errors.h"
#include "game_list.h"
#include "line_text.h"
#include "machine_type.h"
#include "print_layout.h"
