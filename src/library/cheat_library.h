// The cheat library: machine types, the line text model, game lists and cheat files.
// Standard C++ and POSIX only; every failure is an exception derived from CheatError.
#pragma once

#include "cheat_file.h"
#include "collection_files.h"
#include "cp1252.h"
#include "errors.h"
#include "game_list.h"
#include "line_text.h"
#include "machine_type.h"
