// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the checker's tests: fixtures on top of TempCollection, and running the program.
#pragma once

#include "checker.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check::test_support {

// Writes a list file's bytes exactly.
void WriteList(std::string_view name, std::string_view bytes);

// Writes a cheat file under Cheats/<type>/ (a native relative path, UTF-8), making the folders
// on the way.
void WriteCheat(std::string_view native_path, std::string_view bytes = "cheat\r\n");

void MakeFolder(const std::string& native_path);

// The report of the type, and its findings' kinds in order.
const TypeReport& Of(const Report& report, TMachineType type);
std::vector<FindingKind> KindsOf(const TypeReport& type);

// Every finding of the report, in report order.
std::vector<Finding> AllFindings(const Report& report);

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Resource limits for the program's process (0: inherited), which starts with every signal's
// action at its default, as from a shell.
struct Limits {
    unsigned long open_files = 0; // RLIMIT_NOFILE
    unsigned long file_size = 0;  // RLIMIT_FSIZE, bytes
};

// Runs vantorel-check (the built program) with `args` in the working folder.
RunResult RunProgram(const std::vector<std::string>& args, const Limits& limits = {});

} // namespace vantorel::check::test_support
