// SPDX-License-Identifier: GPL-3.0-or-later
#include "killed_process.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel::test_support {

// Runs an action in a forked child under ptrace and stops it around its system calls, so that the
// caller can pick the moment it dies. RunKilledAt shows `kill_here` each call entry it can read as
// a SystemCall, and the child stays stopped while `kill_here` decides. String and IsRenameTo read
// file names from the child's memory, so they belong inside that decision.
std::string SystemCall::String(int k) const {
    std::string text;
    char chunk[256];
    for (std::uint64_t at = arg(k);; at += sizeof chunk) {
        iovec local{chunk, sizeof chunk};
        iovec remote{reinterpret_cast<void*>(at), sizeof chunk}; // NOLINT: an address in the child
        const ssize_t got = ::process_vm_readv(pid_, &local, 1, &remote, 1, 0);
        // An unreadable address ends the text with what was gathered so far, so a null pointer
        // gives "" and no error.
        if (got <= 0) {
            return text;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\0') {
                return text;
            }
            text += chunk[i];
        }
    }
}

bool IsRenameTo(const SystemCall& call, const std::string& name) {
    // Index of the new name's argument: renameat(olddir, old, newdir, new) has it at 3,
    // rename(old, new) at 1; -1 means no rename.
    int to = -1;
    if (call.number() == SYS_renameat || call.number() == SYS_renameat2) {
        to = 3;
    }
#ifdef SYS_rename
    if (call.number() == SYS_rename) {
        to = 1;
    }
#endif
    return to >= 0 && call.String(to).ends_with(name);
}

Outcome RunKilledAt(const std::function<void()>& action,
                    const std::function<bool(const SystemCall&)>& kill_here) {
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP); // the parent sets its options, then lets it go on
        // An exception must not unwind into the child's copy of the caller's stack, or the child
        // would go on running the tests.
        try {
            action();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        throw std::runtime_error("child did not stop for tracing");
    }
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        throw std::runtime_error("cannot trace the child");
    }
    int signal = 0;
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) {
            break;
        }
        signal = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) {
            return Outcome::Finished;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        // PTRACE_O_TRACESYSGOOD adds 0x80 to the signal of a system call stop, 5 | 128 = 133,
        // which tells it from a real SIGTRAP (5).
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // a signal of the child's own: delivered as it was
            continue;
        }
        __ptrace_syscall_info info{};
        // A call stops the child on entry and again on exit; by the exit the kernel has done the
        // work, so only entries are offered.
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        std::array<std::uint64_t, 6> args{};
        for (std::size_t k = 0; k < args.size(); ++k) {
            args[k] = info.entry.args[k];
        }
        if (kill_here(SystemCall(child, static_cast<long>(info.entry.nr), args))) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Outcome::Killed;
        }
    }
    ::waitpid(child, &status, 0);
    return Outcome::Finished;
}

} // namespace vantorel::test_support
