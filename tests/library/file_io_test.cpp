// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_paths.h"
#include "collection_store.h"
#include "errors.h"
#include "file_io.h"
#include "temp_collection.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {
namespace {

using test_support::FailureMessage;
using test_support::IdleFifo;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// Exercises reading files, writing them and finding them by name on real files in a temporary
// folder, with faults made from modes, links, pipes and size limits. Writes go through Write,
// which opens the parent folder and hands its descriptor to WriteFileIn; reads go through
// ReadWholeFile, which opens the file and then reads it under a bound. The helpers that run a
// lambda give back the failure's message, or an empty string when there was none, so a test
// compares text. Files are made before their folder is locked, and snapshots of the collection
// show that nothing was left behind.
mode_t ModeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return st.st_mode & 07777;
}

// Reads a file by its path from the working folder, links followed.
std::string ReadWholeFile(const std::string& path, const ShownName& shown, std::size_t max_bytes) {
    // The object that owns the descriptor lives until the end of the full expression, so the file
    // stays open while ReadOpenFile reads it.
    return ReadOpenFile(OpenForReading(AT_FDCWD, path, true, shown).get(), shown, max_bytes);
}

class WriteFileInTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no files carry over. With false the folder
    // starts without files, which the tests that expect exactly one file in a snapshot rely on.
    TempCollection collection{false};
    // Writes `path` (relative to the working folder) in its folder, opened as the store opens one.
    static void Write(const std::string& path, std::string_view bytes, InPlace in_place = InPlace::Rewrite) {
        const NativeSplit split = SplitNativePath(path);
        const UniqueFd folder(::open(split.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Reports a folder that can't be opened just as a file that can't be created, so
        // "missing/x.txt" and "plain.txt/x.txt" fail with the same message as the other cases.
        if (!folder) {
            throw CannotCreateFile(path);
        }
        WriteFileIn(folder.get(), split.name, bytes, {path}, in_place);
    }
};

TEST_F(WriteFileInTest, CreatesOrReplacesLeavingNoTemporaryFile) {
    Write("new.txt", "first");
    EXPECT_EQ(ReadFile("new.txt"), "first");
    // The length of 7 is given because a view made from the literal alone would end at the zero
    // byte, after "se".
    Write("new.txt", std::string_view("se\0cond", 7));
    EXPECT_EQ(ReadFile("new.txt"), std::string("se\0cond", 7));
    Write("new.txt", "");
    EXPECT_EQ(ReadFile("new.txt"), "");
    EXPECT_EQ(collection.Snapshot().size(), 1u);
}

TEST_F(WriteFileInTest, KeepsPermissionBitsAndGivesNewFilesTheUmaskDefault) {
    WriteFile("kept.txt", "old");
    // 0640 differs from the 0644 a new file gets under a umask of 022, so a replacement that took
    // default permissions would show there.
    ASSERT_EQ(::chmod("kept.txt", 0640), 0);
    Write("kept.txt", "new");
    EXPECT_EQ(ModeOf("kept.txt"), 0640u);

    // The umask belongs to the whole process, so it is set for this one write and put back at
    // once. 0666 without the bits of 022 leaves 0644.
    const mode_t old_mask = ::umask(022);
    Write("fresh.txt", "new");
    ::umask(old_mask);
    EXPECT_EQ(ModeOf("fresh.txt"), 0644u);
}

// Links are followed by whoever found the file (the store, or an export's own path): a link in
// the place of the file itself is never written through, nor replaced.
TEST_F(WriteFileInTest, RefusesALinkInThePlaceOfTheFile) {
    ASSERT_EQ(::mkdir("real", 0755), 0);
    WriteFile("real/pclist.txt", "A\r\n");
    ASSERT_EQ(::symlink("real/pclist.txt", "pclist.txt"), 0);
    // The target doesn't exist: a write that followed this link would create real/not-yet.txt,
    // which is checked for below.
    ASSERT_EQ(::symlink("real/not-yet.txt", "dangling.txt"), 0);
    for (const char* link : {"pclist.txt", "dangling.txt"}) {
        EXPECT_EQ(FailureMessage([link] { Write(link, "B\r\n"); }),
                  "Cannot create file " + std::string(link));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_EQ(ReadFile("real/pclist.txt"), "A\r\n");
    EXPECT_FALSE(test_support::Exists("real/not-yet.txt"));
    // The one file counted is real/pclist.txt; the folder and the two links don't count.
    EXPECT_EQ(collection.Snapshot().size(), 1u); // no temporary file left
}

TEST_F(WriteFileInTest, FailuresLeaveEverythingAsItWas) {
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    // Nothing holds the other end of this pipe, so an ordinary blocking open for writing would
    // wait forever instead of failing.
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    WriteFile("plain.txt", "plain");
    const std::pair<const char*, const char*> cases[] = {
        {"folder", "Cannot create file folder"},
        {"pipe", "Cannot create file pipe"},
        {"missing/x.txt", "Cannot create file missing/x.txt"},
        {"plain.txt/x.txt", "Cannot create file plain.txt/x.txt"},
        {"", "Cannot create file "},
        {"name-too-long-"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         nullptr},
    };
    const auto before = collection.Snapshot();
    for (const auto& [path, message] : cases) {
        const std::string got = FailureMessage([path] { Write(path, "x"); });
        // A null message means that only the beginning is compared, which spares repeating the
        // long name.
        if (message != nullptr) {
            EXPECT_EQ(got, message);
        } else {
            EXPECT_TRUE(got.starts_with("Cannot create file name-too-long")) << got;
        }
    }
    EXPECT_EQ(collection.Snapshot(), before);
    struct stat st {};
    ASSERT_EQ(::lstat("pipe", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // still the pipe, not a file renamed over it
}

TEST_F(WriteFileInTest, FileSizeLimitGivesStreamWriteErrorAndKeepsTheOldBytes) {
    // The old 3000 bytes fit under the limit of 4096 and the new 10000 don't, so the failure comes
    // during the writing, when there is old content to lose.
    const std::string old_bytes(3000, 'o');
    WriteFile("list.txt", old_bytes);
    EXPECT_EQ(test_support::RunWithFileSizeLimit(4096, [] { Write("list.txt", std::string(10000, 'n')); }),
              "Stream write error");
    EXPECT_EQ(ReadFile("list.txt"), old_bytes);
    EXPECT_EQ(collection.Snapshot().size(), 1u);
}

TEST_F(WriteFileInTest, PermissionFaultsAsAnUnprivilegedUser) {
    WriteFile("read-only.txt", "ro");
    // The folder around this file is writable, so a rename could replace it all the same. The
    // refusal has to come from the file's own mode.
    ASSERT_EQ(::chmod("read-only.txt", 0444), 0);
    ASSERT_EQ(::mkdir("locked", 0755), 0);
    WriteFile("locked/writable.txt", "old");
    WriteFile("locked/read-only.txt", "ro");
    ASSERT_EQ(::chmod("locked/read-only.txt", 0444), 0);
    // Locked last, since a folder without write permission takes no new files from an ordinary
    // user.
    ASSERT_EQ(::chmod("locked", 0555), 0);

    const std::string message = test_support::RunUnprivileged(collection, [] {
        const std::pair<const char*, const char*> cases[] = {
            {"read-only.txt", "Cannot create file read-only.txt"},
            {"locked/new.txt", "Cannot create file locked/new.txt"},
            {"locked/read-only.txt", "Cannot create file locked/read-only.txt"},
            {"locked/writable.txt", ""}, // no temporary file possible: rewritten in place
        };
        for (const auto& [path, expected] : cases) {
            const std::string got = FailureMessage([path = path] { Write(path, "new"); });
            if (got != expected) {
                // The exception's text comes back as the result of RunUnprivileged, where the test
                // compares it with an empty string.
                throw std::runtime_error(std::string(path) + ": " + got);
            }
        }
    });
    EXPECT_EQ(message, "");
    EXPECT_EQ(ReadFile("read-only.txt"), "ro");
    EXPECT_EQ(ReadFile("locked/read-only.txt"), "ro");
    EXPECT_EQ(ReadFile("locked/writable.txt"), "new");
    EXPECT_FALSE(test_support::Exists("locked/new.txt"));
}

// 1 MiB, the bound for the reading tests except where one passes a smaller number.
constexpr std::size_t kBound = 1 << 20;

// In a folder that takes no temporary file, the collection's files may only be extended, and an
// export is rewritten in place; a failure leaves the old bytes either way.
TEST_F(WriteFileInTest, InPlaceWritesLeaveTheOldBytesOnAFailure) {
    const std::string old_bytes = "A\r\nB\r\n";
    ASSERT_EQ(::mkdir("locked", 0755), 0);
    struct Case {
        const char* file;
        std::string bytes;
        InPlace in_place;
        std::size_t size_limit; // 0: none
        const char* message;
        std::string after;
    };
    // ExtendOnly accepts bytes that begin with the old six: "extended" adds three and "same" adds
    // none. "changed" differs at the fourth byte and "shorter" has only three, so both are
    // refused. With a limit of 6 + 2 = 8, both 14-byte texts fail partway through.
    const Case cases[] = {
        {"locked/extended", old_bytes + "C\r\n", InPlace::ExtendOnly, 0, "", old_bytes + "C\r\n"},
        {"locked/same", old_bytes, InPlace::ExtendOnly, 0, "", old_bytes},
        {"locked/changed", "A\r\nX\r\nC\r\n", InPlace::ExtendOnly, 0, "Cannot create file locked/changed",
         old_bytes},
        {"locked/shorter", "A\r\n", InPlace::ExtendOnly, 0, "Cannot create file locked/shorter", old_bytes},
        // Two bytes of the tail fit under the limit: they are cut off again.
        {"locked/past-limit", old_bytes + "Longer\r\n", InPlace::ExtendOnly, old_bytes.size() + 2,
         "Stream write error", old_bytes},
        // An export keeps the old bytes until the new ones are all written.
        {"locked/export", "new", InPlace::Rewrite, 0, "", "new"},
        {"locked/export-longer", "A\r\nXYZ\r\nlonger\r\n", InPlace::Rewrite, 0, "", "A\r\nXYZ\r\nlonger\r\n"},
        {"locked/export-past-limit", "N\r\nN\r\nlonger\r\n", InPlace::Rewrite, old_bytes.size() + 2,
         "Stream write error", old_bytes},
    };
    for (const Case& c : cases) {
        WriteFile(c.file, old_bytes);
    }
    ASSERT_EQ(::chmod("locked", 0555), 0);
    const std::string message = test_support::RunUnprivileged(collection, [&] {
        std::string wrong;
        for (const Case& c : cases) {
            const auto write = [&] { Write(c.file, c.bytes, c.in_place); };
            const std::string got = c.size_limit > 0 ? test_support::RunWithFileSizeLimit(c.size_limit, write)
                                                     : FailureMessage(write);
            if (got != c.message) {
                // Gathers the mismatches instead of throwing at the first, so that each case still
                // runs before the files are compared below.
                wrong += std::string(c.file) + ": \"" + got + "\"; ";
            }
        }
        if (!wrong.empty()) {
            throw std::runtime_error(wrong);
        }
    });
    EXPECT_EQ(message, "");
    for (const Case& c : cases) {
        EXPECT_EQ(ReadFile(c.file), c.after) << c.file;
    }
}

TEST(ReadWholeFile, ReadsOnlyRegularFilesThatCanBeOpened) {
    TempCollection collection(false);
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    // The links are followed to character devices. /dev/zero never ends, so it must be refused by
    // its kind and not by reading it.
    ASSERT_EQ(::symlink("/dev/zero", "zero"), 0);
    ASSERT_EQ(::symlink("/dev/null", "null"), 0);
    const IdleFifo fifo("fifo");
    const std::pair<const char*, const char*> cases[] = {
        {"missing", "Cannot open file shown\\name"}, {"folder", "Cannot open file shown\\name"},
        {"fifo", "Cannot open file shown\\name"},    {"zero", "Cannot open file shown\\name"},
        {"null", "Cannot open file shown\\name"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(FailureMessage([path = path] { ReadWholeFile(path, {"shown\\name"}, kBound); }), message)
            << path;
    }
    WriteFile("unreadable", "x");
    ASSERT_EQ(::chmod("unreadable", 0), 0);
    EXPECT_EQ(test_support::RunUnprivileged(collection,
                                            [] { ReadWholeFile("unreadable", {"unreadable"}, kBound); }),
              "Cannot open file unreadable");
}

TEST(ReadWholeFile, RefusesFilesOverTheBoundBeforeReadingThem) {
    TempCollection collection(false);
    WriteFile("at-bound", std::string(kBound, 'a'));
    // The bound itself is allowed; one byte more, as in "one-over", is not.
    EXPECT_EQ(ReadWholeFile("at-bound", {"at-bound"}, kBound).size(), kBound);
    // Sparse: 64 GiB that take no room on disk, and more than the test could allocate.
    WriteFile("huge", "");
    // Widened to off_t before the shift, because 64 << 30 doesn't fit a 32-bit int.
    ASSERT_EQ(::truncate("huge", off_t{64} << 30), 0);
    WriteFile("one-over", std::string(kBound + 1, 'a'));
    for (const char* path : {"huge", "one-over"}) {
        try {
            ReadWholeFile(path, {path}, kBound);
            ADD_FAILURE() << path << " was read";
        } catch (const FileTooLarge& e) {
            // The message is the same as for a file that can't be opened, so only the exception's
            // type tells the two apart.
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + std::string(path));
        }
    }
}

TEST(ReadWholeFile, ReadsFilesThatReportNoSize) {
    // Files under /proc report a size of 0 though they have content, so the reader has to go on
    // until the end of the data whatever the size says.
    const std::string bytes = ReadWholeFile("/proc/self/status", {"status"}, kBound);
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
    // A reported size of 0 passes any check made before reading, so the bound must also hold for
    // the bytes that actually arrive.
    EXPECT_THROW(ReadWholeFile("/proc/self/status", {"status"}, 16), FileTooLarge);
}

TEST(CollectionStore, FindsEachLevelWithoutRegardToCase) {
    TempCollection collection(false);
    std::filesystem::create_directories("CHEATS/pc/Sub");
    WriteFile("CHEATS/pc/Sub/\xC3\x89T\xC3\x89.vrl", "x"); // "ÉTÉ" in UTF-8
    const CollectionStore store;
    const auto find = [&](std::string_view composed, bool may_be_new = false) -> std::optional<std::string> {
        const std::optional<StoreEntry> entry = store.Find(composed, MatchRule::ExactFirst, may_be_new);
        return entry ? std::optional(entry->path()) : std::nullopt;
    };
    EXPECT_EQ(find("Cheats\\PC\\sub/\xE9t\xE9.vrl"), "CHEATS/pc/Sub/\xC3\x89T\xC3\x89.vrl");
    // Allowing a new file doesn't stop an existing one in another spelling from being found first.
    EXPECT_EQ(find("Cheats\\PC\\sub\\\xE9t\xE9.VRL", true), "CHEATS/pc/Sub/\xC3\x89T\xC3\x89.vrl");
    // Only the last level may be new: the folders keep their spelling on disk and the file takes
    // the name asked for. The next case has no folder "No", so nothing is found.
    EXPECT_EQ(find("Cheats\\PC\\new.vrl", true), "CHEATS/pc/new.vrl");
    EXPECT_EQ(find("Cheats\\PC\\No\\new.vrl", true), std::nullopt);
    EXPECT_EQ(find("Cheats\\PC\\missing.vrl"), std::nullopt);
    // A run of separators is one, as on Windows.
    EXPECT_EQ(find("Cheats\\\\PC//\\sub\\/\xE9t\xE9.vrl"), "CHEATS/pc/Sub/\xC3\x89T\xC3\x89.vrl");
    // ß and × have no case pair; Windows-1252 can't hold Ω, so such names never match.
    WriteFile("stra\xC3\x9F"
              "e",
              "x");
    WriteFile("\xCE\xA9", "x");
    // The store was made before these two files, so Find has to see what was added later. ß is not
    // taken as "ss" here, unlike in the display order.
    EXPECT_EQ(find("STRASSE"), std::nullopt);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(find("STRA\xDF"
                   "E"),
              "stra\xC3\x9F"
              "e");
}

} // namespace
} // namespace vantorel
