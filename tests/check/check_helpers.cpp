// SPDX-License-Identifier: GPL-3.0-or-later
#include "check_helpers.h"

#include "temp_collection.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Sets up fixture files for the checker's tests, picks findings out of a report, and runs the
// built checker as a child process. Relative paths resolve in the working folder, so a test enters
// its collection before it calls these functions. A run forks, sends the child's two output
// streams into pipes, drains both until they close, and then collects the exit status.
extern char** environ;

namespace vantorel::check::test_support {

namespace fs = std::filesystem;

void WriteList(std::string_view name, std::string_view bytes) {
    vantorel::test_support::WriteFile(std::string(name), bytes);
}

void WriteCheat(std::string_view native_path, std::string_view bytes) {
    const fs::path path(std::string{native_path});
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    vantorel::test_support::WriteFile(path.string(), bytes);
}

void MakeFolder(const std::string& native_path) {
    fs::create_directories(native_path);
}

// The reference points into the report, so the report must outlive it. A report without types, as
// when parts of the collection are missing, ends in the exception.
const TypeReport& Of(const Report& report, TMachineType type) {
    for (const TypeReport& t : report.types) {
        if (t.type == type) {
            return t;
        }
    }
    throw std::runtime_error("type not in the report");
}

std::vector<FindingKind> KindsOf(const TypeReport& type) {
    std::vector<FindingKind> kinds;
    for (const Finding& f : type.findings) {
        kinds.push_back(f.kind);
    }
    return kinds;
}

std::vector<Finding> AllFindings(const Report& report) {
    std::vector<Finding> all;
    for (const Finding& f : report.collection_findings) {
        all.push_back(f);
    }
    for (const TypeReport& t : report.types) {
        for (const Finding& f : t.findings) {
            all.push_back(f);
        }
    }
    return all;
}

RunResult RunProgram(const std::vector<std::string>& args, const Limits& limits) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends out of other programs. The copies that dup2 makes below do
    // not carry the flag, so descriptors 1 and 2 survive the exec.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv_strings = {VANTOREL_CHECK_PROGRAM};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // These pointers lead into argv_strings, which must not change from here on. The array is
    // built before the fork because allocating memory in the child is not async-signal-safe.
    std::vector<char*> argv;
    for (std::string& s : argv_strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::close_range(3, ~0U, 0); // as from a shell: whatever the test runner left open stays out
        // An ignored signal stays ignored across exec, hence the reset.
        for (int signal = 1; signal < NSIG; ++signal) {
            ::signal(signal, SIG_DFL);
        }
        const std::pair<int, unsigned long> wanted[] = {{RLIMIT_NOFILE, limits.open_files},
                                                        {RLIMIT_FSIZE, limits.file_size}};
        for (const auto& [resource, value] : wanted) {
            const rlimit limit{value, value};
            if (value != 0 && ::setrlimit(resource, &limit) != 0) {
                ::_exit(126);
            }
        }
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (child < 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error("cannot start " + argv_strings[0]);
    }
    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    // Both pipes are read as data arrives: reading one to its end first could leave the child
    // blocked on the other, once that is full.
    while (open_pipes > 0) {
        if (::poll(fds, 2, -1) < 0) {
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd >= 0 && (fds[k].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[k]->append(buffer, static_cast<std::size_t>(got));
                } else {
                    ::close(fds[k].fd);
                    // poll skips an entry whose descriptor is negative.
                    fds[k].fd = -1;
                    --open_pipes;
                }
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 126 means a limit could not be set, 127 that the exec failed.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace vantorel::check::test_support
