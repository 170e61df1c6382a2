// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-check: checks a collection's list files against its cheat files.
#include "checker.h"
#include "display.h"
#include "errors.h"
#include "folder_scan.h"
#include "report.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Reads the options, moves into the chosen folder, checks the collection there, lets --relist
// change it when asked, and writes the report to stdout as text or as one JSON document. The order
// matters: the check works on the current folder, so the chdir comes before it, and Relist updates
// the report in place, so the output comes after it. Failures go to stderr in words, and with
// --json most of them also leave a document on stdout. Each way out of main returns the exit
// status itself.
constexpr const char* kUsage = "usage: vantorel-check [--relist] [--json] [FOLDER]";

// The help text; its list of kinds is made from every kind the checker has.
std::string Help() {
    std::string help =
        "Checks the Vantorel collection in FOLDER (default: the current folder): every list file\n"
        "against the cheat files under Cheats/. Prints one line per finding, grouped by machine\n"
        "type, then a summary. Writes nothing unless --relist is given.\n"
        "\n"
        "  --relist     append each orphan cheat file's game name to its type's list file, and\n"
        "               remove temporary files not modified for ten minutes\n"
        "  --json       print the findings as one JSON document\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the version and exit\n"
        "\n"
        "The first word of a finding is its kind:\n";
    for (const vantorel::check::FindingKind kind : vantorel::check::kFindingKinds) {
        std::string tag(vantorel::check::KindTag(kind));
        // The padding lines the meanings up in one column. resize would also cut a longer tag, so
        // a tag has to stay under 16 characters to be shown whole with a space after it.
        tag.resize(16, ' ');
        help += "  " + tag + std::string(vantorel::check::KindMeaning(kind)) + "\n";
    }
    return help + "\nExit status: 0 clean, 1 findings, 2 could not check (or --relist could not write).\n";
}

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Returns the exit status, so main can return the call directly. The JSON is made from an empty
// report and the error text, which WriteJson turns into the status "cannot-check" and exit status
// 2.
int CannotCheck(bool json, const std::string& folder, const std::string& error) {
    Print(stderr, "vantorel-check: cannot check " + vantorel::check::ShowPath(folder) + ": " + error + "\n");
    if (json) {
        Print(stdout, vantorel::check::FormatJson({}, folder, error));
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace vantorel::check;
    // A write past the file-size limit then fails with EFBIG like a full disk, and the write's
    // temporary file is removed, instead of the process dying in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    bool relist = false;
    bool json = false;
    // Set by "--": from then on an argument such as "--json" is taken as the folder's name.
    bool options_done = false;
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg == "--relist") {
            relist = true;
        } else if (!options_done && arg == "--json") {
            json = true;
        } else if (!options_done && (arg == "--help" || arg == "-h")) {
            // Arguments take effect from left to right, so "--help" ends the run here only if no
            // earlier argument was refused.
            Print(stdout, std::string(kUsage) + "\n" + Help());
            return 0;
        } else if (!options_done && arg == "--version") {
            Print(stdout, "vantorel-check " VANTOREL_VERSION "\n");
            // A lone "-" is too short to count as an option and becomes the folder.
            return 0;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            Print(stderr, "vantorel-check: unknown option " + ShowPath(arg) + "\n" + kUsage + "\n");
            return 2;
        } else if (folder) {
            Print(stderr, std::string("vantorel-check: only one FOLDER may be given\n") + kUsage + "\n");
            return 2;
        } else {
            folder = arg;
        }
    }
    // Kept as the user gave it, for messages and the JSON "folder" value; after the chdir a
    // relative name would no longer lead to the same place.
    const std::string shown_folder = folder.value_or(".");
    if (folder && ::chdir(folder->c_str()) != 0) {
        return CannotCheck(json, shown_folder, vantorel::SystemErrorText(errno));
    }

    Report report;
    try {
        report = CheckCollection();
    } catch (const ScanError& e) {
        return CannotCheck(json, shown_folder, e.what());
    } catch (const std::exception& e) { // a CheatError, or out of memory, say: still exit 2
        return CannotCheck(json, shown_folder, vantorel::MessageInUtf8(e, ShowName));
    }
    // A report can come back without a check having been made. Its missing parts are then listed,
    // and --relist is never reached, so nothing is written to a folder that is not a collection.
    if (!report.Checked()) {
        std::string text =
            "vantorel-check: cannot check " + ShowPath(shown_folder) + ": it is not a collection\n";
        for (const MissingPart& part : report.missing) {
            text += "  " + part.what + " " + ShowPath(part.name) + " " +
                    (part.note.empty() ? "is missing" : part.note) + "\n";
        }
        Print(stderr, text);
        if (json) {
            Print(stdout, FormatJson(report, shown_folder));
        }
        return 2;
    }
    if (relist) {
        try {
            Relist(report); // each list's own write failure is reported in it
        } catch (const std::exception& e) {
            return CannotCheck(json, shown_folder, e.what());
        }
    }
    // Writes go to stdout as the report is formatted, so a long report is never held as one
    // string.
    Output out(stdout);
    if (json) {
        WriteJson(report, shown_folder, {}, out);
    } else {
        WriteText(report, out);
    }
    // Buffered output may fail only when it is flushed, so the flush comes before the verdict. A
    // report that was cut short gives 2, whatever the check found.
    if (std::fflush(stdout) != 0 || out.failed() || std::ferror(stdout) != 0) {
        Print(stderr, "vantorel-check: cannot write the report: " + vantorel::SystemErrorText(errno) + "\n");
        return 2;
    }
    // These come after the report and on stderr, so with --json stdout still holds just the one
    // document.
    for (const TypeReport& type : report.types) {
        if (!type.relist_error.empty()) {
            Print(stderr, "vantorel-check: --relist appended nothing to " + ShowPath(type.list_path) + ": " +
                              type.relist_error + "\n");
        }
    }
    for (const std::string& error : report.removal_errors) {
        Print(stderr, "vantorel-check: --relist could not remove " + error + "\n");
    }
    // Taken after Relist, from the same report as the JSON "exit_status", so the two agree.
    return ExitStatus(report);
}
