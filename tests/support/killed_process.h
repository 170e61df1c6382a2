// SPDX-License-Identifier: GPL-3.0-or-later
// A kill at an exact point of a real operation: the operation runs in a child process traced
// with ptrace, and the child is killed with SIGKILL as it enters a chosen system call, before the
// kernel carries it out. So a test leaves on disk exactly what a kill at that moment would leave.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace vantorel::test_support {

// A system call the child is about to make.
class SystemCall {
public:
    SystemCall(pid_t pid, long number, const std::array<std::uint64_t, 6>& args)
        : pid_(pid), number_(number), args_(args) {}

    long number() const { return number_; } // SYS_renameat and the like
    std::uint64_t arg(int k) const { return args_.at(static_cast<std::size_t>(k)); }
    // The NUL-terminated string that argument `k` points to in the child (a file name).
    std::string String(int k) const;

private:
    pid_t pid_;
    long number_;
    std::array<std::uint64_t, 6> args_;
};

// Whether `call` is a rename (rename, renameat or renameat2), whose new name ends with `name`.
bool IsRenameTo(const SystemCall& call, const std::string& name);

enum class Outcome { Killed, Finished };

// Runs `action` in a child process and kills it on entry to the first system call for which
// `kill_here` says true; the child's own failures (an exception) count as Finished. Throws
// std::runtime_error when the child cannot be traced.
Outcome RunKilledAt(const std::function<void()>& action,
                    const std::function<bool(const SystemCall&)>& kill_here);

} // namespace vantorel::test_support
