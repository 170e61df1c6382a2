// SPDX-License-Identifier: GPL-3.0-or-later
// Every write the program makes (the cheat file at step 2 of an add, the list file at step 3,
// an exported cheat) under every fault that can meet it, caused for real: a full tmpfs, the
// file-size limit, permission bits as an unprivileged user, folders missing or in the way, and a
// FIFO where a file should be. Each row checks the exact message and that every
// file of the collection is byte for byte as before, but for what was written before the fault.
//
// Cells with no row: the list file lives in the working folder (no missing folder) under fixed
// names (nothing for the safe-name rule to refuse).
#include "cheat_export.h"
#include "cheat_file.h"
#include "line_text.h"
#include "machine_type.h"
#include "temp_collection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

enum class Write { Cheat, List, Export };
enum class Fault {
    FullDisk,
    FileSizeLimit,
    ReadOnlyTarget,
    ReadOnlyFolder,
    // As nobody in a read-only folder, with the file-size limit two bytes past the list's size.
    ReadOnlyFolderFileSizeLimit,
    MissingFolder,
    TargetIsFolder,
    RefusedName,
    Fifo,
};

struct Row {
    const char* name;
    Write write;
    Fault fault;
    // The game added (cheat and list rows) or the export's path below the export folder.
    const char* target;
    // "" for success; "{exports}" stands for the export folder's native path.
    std::string message;
    // The list's breaks are lone LFs, so an add must rewrite it, not only extend it.
    bool lone_breaks = false;
};

const Row kRows[] = {
    {"CheatFullDisk", Write::Cheat, Fault::FullDisk, "Alpha", "Stream write error"},
    {"CheatFileSizeLimit", Write::Cheat, Fault::FileSizeLimit, "Alpha", "Stream write error"},
    {"CheatReadOnly", Write::Cheat, Fault::ReadOnlyTarget, "Alpha",
     "Cannot create file Cheats\\PC\\Alpha.vrl"},
    {"CheatNewInReadOnlyFolder", Write::Cheat, Fault::ReadOnlyFolder, "Gamma",
     "Cannot create file Cheats\\PC\\Gamma.vrl"},
    // No temporary file (nor backup) can be made there, and a collection file is never rewritten
    // in place.
    {"CheatExistingInReadOnlyFolder", Write::Cheat, Fault::ReadOnlyFolder, "Alpha",
     "Cannot create file Cheats\\PC\\Alpha.vrl"},
    {"CheatMissingFolder", Write::Cheat, Fault::MissingFolder, "Gamma",
     "Cannot create file Cheats\\PC\\Gamma.vrl"},
    {"CheatIsAFolder", Write::Cheat, Fault::TargetIsFolder, "Gamma",
     "Cannot create file Cheats\\PC\\Gamma.vrl"},
    {"CheatIsAFifo", Write::Cheat, Fault::Fifo, "Gamma", "Cannot create file Cheats\\PC\\Gamma.vrl"},
    {"CheatNameLeavesItsFolder", Write::Cheat, Fault::RefusedName, "..\\..\\pclist",
     "Cannot create file Cheats\\PC\\..\\..\\pclist.vrl"},
    {"CheatNameWindowsRefuses", Write::Cheat, Fault::RefusedName, "CON",
     "Cannot create file Cheats\\PC\\CON.vrl"},

    {"ListFullDisk", Write::List, Fault::FullDisk, "Gamma", "Stream write error"},
    {"ListFileSizeLimit", Write::List, Fault::FileSizeLimit, "Gamma", "Stream write error"},
    {"ListReadOnly", Write::List, Fault::ReadOnlyTarget, "Gamma", "Cannot create file pclist.txt"},
    // The add replaced Alpha's cheat at step 2: the old one is put back.
    {"ListFullDiskAfterReplacingACheat", Write::List, Fault::FullDisk, "Alpha", "Stream write error"},
    {"ListReadOnlyAfterReplacingACheat", Write::List, Fault::ReadOnlyTarget, "Alpha",
     "Cannot create file pclist.txt"},
    // No temporary file can be made there: an add that only extends the list is written at its
    // end; one that must rewrite its breaks is refused; a failed extension is cut back.
    {"ListInReadOnlyFolder", Write::List, Fault::ReadOnlyFolder, "Gamma", ""},
    {"ListRewriteInReadOnlyFolder", Write::List, Fault::ReadOnlyFolder, "Gamma",
     "Cannot create file pclist.txt", true},
    {"ListExtensionPastFileSizeLimitInReadOnlyFolder", Write::List, Fault::ReadOnlyFolderFileSizeLimit,
     "Gamma", "Stream write error"},
    // Read at step 1, so refused before anything is written; the read does not wait for a writer.
    {"ListIsAFifo", Write::List, Fault::Fifo, "Gamma", "Cannot open file Pclist.txt"},

    {"ExportFullDisk", Write::Export, Fault::FullDisk, "Alpha.txt", "Stream write error"},
    {"ExportFileSizeLimit", Write::Export, Fault::FileSizeLimit, "Alpha.txt", "Stream write error"},
    {"ExportReadOnly", Write::Export, Fault::ReadOnlyTarget, "Alpha.txt",
     "Cannot create file {exports}/Alpha.txt"},
    {"ExportNewInReadOnlyFolder", Write::Export, Fault::ReadOnlyFolder, "Gamma.txt",
     "Cannot create file {exports}/Gamma.txt"},
    {"ExportExistingInReadOnlyFolder", Write::Export, Fault::ReadOnlyFolder, "Alpha.txt", ""},
    {"ExportMissingFolder", Write::Export, Fault::MissingFolder, "Missing/Gamma.txt",
     "Cannot create file {exports}/Missing/Gamma.txt"},
    {"ExportIsAFolder", Write::Export, Fault::TargetIsFolder, "Gamma.txt",
     "Cannot create file {exports}/Gamma.txt"},
    {"ExportIsAFifo", Write::Export, Fault::Fifo, "Gamma.txt", "Cannot create file {exports}/Gamma.txt"},
    // An export path is used as chosen, whatever the collection's rules would say of it.
    {"ExportNameTheCollectionRefuses", Write::Export, Fault::RefusedName, "CON.a:b?.txt", ""},
};

// Rows show under their names in test output.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

constexpr std::size_t kDiskSize = 256 * 1024; // the tmpfs
constexpr std::size_t kSizeLimit = 64 * 1024; // RLIMIT_FSIZE
constexpr std::size_t kRoomLeft = 32 * 1024;  // free on the tmpfs when the list is rewritten

// Larger than either limit, so the write fails part-way.
std::string BigText(std::size_t size) {
    std::string text;
    for (int n = 0; text.size() < size; ++n) {
        text += "Game " + std::to_string(n) + "\r\n";
    }
    return text;
}

// A tmpfs over the collection's folder, unmounted whatever happens.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder) : folder_(folder) {
        const std::string options = "size=" + std::to_string(kDiskSize);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = std::strerror(errno);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (error_.empty()) {
            [[maybe_unused]] int ignored = ::chdir("/"); // a busy mount will not go
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    // Why no tmpfs could be mounted, or "".
    const std::string& error() const { return error_; }

private:
    std::string folder_;
    std::string error_;
};

class FaultMatrix : public ::testing::TestWithParam<Row> {
protected:
    const Row& row = GetParam();
    TempCollection collection{false};
    std::optional<SmallDisk> disk; // after the collection: unmounted before it is removed

    std::string exports() const { return collection.root() + "/Exports"; }
    std::string body() const { return Big(Write::Cheat) ? BigText(2 * kDiskSize) : "8009C6A4 0063\r\n"; }
    std::string list() const {
        if (row.fault == Fault::ReadOnlyFolderFileSizeLimit) {
            return BigText(4096);
        }
        return Big(Write::List) ? BigText(2 * kSizeLimit) : row.lone_breaks ? "Alpha\nBeta" : "Alpha\r\nBeta";
    }
    std::string exported() const {
        return Big(Write::Export) ? BigText(2 * kDiskSize) : "Alpha\r\n\r\nnew\r\n";
    }
    bool Big(Write write) const {
        return row.write == write && (row.fault == Fault::FullDisk || row.fault == Fault::FileSizeLimit);
    }
    bool Unprivileged() const {
        return row.fault == Fault::ReadOnlyTarget || row.fault == Fault::ReadOnlyFolder ||
               row.fault == Fault::ReadOnlyFolderFileSizeLimit;
    }

    // The native path of the file the row's write goes to, and its folder.
    std::string TargetPath() const {
        switch (row.write) {
        case Write::Cheat:
            return "Cheats/PC/" + std::string(row.target) + ".vrl";
        case Write::List:
            return "pclist.txt";
        case Write::Export:
            return exports() + "/" + row.target;
        }
        return "";
    }
    std::string TargetFolder() const { return fs::path(TargetPath()).parent_path().string(); }

    // An ordinary collection: every list and cheat folder, a PC list of two games and the
    // cheat of one, and an earlier export.
    void Populate() {
        for (const TMachineType type : kMachineTypes) {
            WriteFile(std::string(NamesOf(type).main_list), "");
            fs::create_directories("Cheats/" + std::string(Caption(type)));
        }
        WriteFile("pclist.txt", list());
        WriteFile("Cheats/PC/Alpha.vrl", ComposeCheatText("Alpha", "old code\r\n"));
        fs::create_directory(exports());
        WriteFile(exports() + "/Alpha.txt", "old export\r\n");
    }

    // Leaves less room on the disk than the list needs, but enough for the cheat.
    void FillDisk() {
        struct statvfs st {};
        ASSERT_EQ(::statvfs(".", &st), 0);
        const std::size_t free = st.f_bavail * st.f_frsize;
        ASSERT_GT(free, kRoomLeft);
        WriteFile("filler.dat", std::string(free - kRoomLeft, 'f'));
    }

    // The files as they should be after the row ran.
    std::map<std::string, std::string> Expected(std::map<std::string, std::string> files) const {
        const bool ok = row.message.empty();
        const fs::path exports_relative = fs::path("Exports") / row.target;
        const bool failed_at_step_one = row.write == Write::List && row.fault == Fault::Fifo;
        const std::string cheat = "Cheats/PC/" + std::string(row.target) + ".vrl";
        const bool replaced_a_cheat = files.contains(cheat);
        if (row.write != Write::Export &&
            (ok || (row.write == Write::List && !failed_at_step_one && !replaced_a_cheat))) {
            files[cheat] = ComposeCheatText(row.target, body());
        }
        if (row.write != Write::Export && ok) {
            files["pclist.txt"] = AppendLine(NormalizeLineBreaks(list()), row.target);
        }
        if (row.write == Write::Export && ok) {
            files[exports_relative.string()] = exported();
        }
        return files;
    }
};

TEST_P(FaultMatrix, GivesTheMessageAndKeepsEveryOtherByte) {
    if (row.fault == Fault::FullDisk) {
        disk.emplace(collection.root());
        if (disk->error().empty()) {
            fs::current_path(collection.root()); // onto the tmpfs, not the folder under it
        } else {
            std::cout << "full disk: no tmpfs (mount: " << disk->error()
                      << "), using the file-size limit instead\n";
        }
    }
    const bool on_small_disk = disk && disk->error().empty();
    Populate();
    if (on_small_disk && row.write == Write::List) {
        FillDisk();
    }
    if (row.fault == Fault::MissingFolder && row.write == Write::Cheat) {
        fs::remove_all("Cheats/PC");
    }
    if (row.fault == Fault::TargetIsFolder && row.write != Write::List) {
        fs::create_directory(TargetPath());
    }
    std::optional<test_support::IdleFifo> fifo;
    if (row.fault == Fault::Fifo) {
        fs::remove(TargetPath());
        fifo.emplace(TargetPath());
    }
    const std::map<std::string, std::string> before = collection.Snapshot();

    if (row.fault == Fault::ReadOnlyTarget) {
        ASSERT_EQ(::chmod(TargetPath().c_str(), 0444), 0);
    }
    if (row.fault == Fault::ReadOnlyFolder || row.fault == Fault::ReadOnlyFolderFileSizeLimit) {
        ASSERT_EQ(::chmod(TargetFolder().empty() ? "." : TargetFolder().c_str(), 0555), 0);
    }

    const std::string game = row.target;
    const std::string cheat_body = body();
    const std::string text = exported();
    const std::string target = TargetPath();
    const std::function<void()> add_or_export = [&] {
        if (row.write == Write::Export) {
            ExportCheat(text, target);
        } else {
            SaveNewCheat(TMachineType::PC, game, cheat_body);
        }
    };
    const std::size_t list_size = list().size();
    const std::function<void()> action = [&] {
        if (row.fault != Fault::ReadOnlyFolderFileSizeLimit) {
            add_or_export();
        } else if (const std::string failure =
                       test_support::RunWithFileSizeLimit(list_size + 2, add_or_export);
                   !failure.empty()) {
            throw std::runtime_error(failure);
        }
    };
    std::string message;
    if (Unprivileged()) {
        message = test_support::RunUnprivileged(collection, action);
    } else if (row.fault == Fault::FileSizeLimit || (row.fault == Fault::FullDisk && !on_small_disk)) {
        message = test_support::RunWithFileSizeLimit(kSizeLimit, action);
    } else {
        message = test_support::FailureMessage(action);
    }
    fifo.reset();

    std::string expected_message = row.message;
    if (const auto at = expected_message.find("{exports}"); at != std::string::npos) {
        expected_message.replace(at, 9, exports());
    }
    EXPECT_EQ(message, expected_message);

    const std::map<std::string, std::string> after = collection.Snapshot();
    const std::map<std::string, std::string> expected = Expected(before);
    for (const auto& [path, bytes] : expected) {
        const auto found = after.find(path);
        if (found == after.end()) {
            ADD_FAILURE() << path << " is gone";
        } else if (found->second != bytes) {
            ADD_FAILURE() << path << " holds " << found->second.size() << " bytes, not the " << bytes.size()
                          << " expected";
        }
    }
    for (const auto& [path, bytes] : after) {
        if (!expected.contains(path)) {
            ADD_FAILURE() << path << " should not be there (" << bytes.size() << " bytes)";
        }
    }
    if (row.fault == Fault::TargetIsFolder) {
        EXPECT_TRUE(fs::is_directory(target)) << "the folder in the way stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vantorel
