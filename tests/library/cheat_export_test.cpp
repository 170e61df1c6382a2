// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_export.h"
#include "cp1252.h"
#include "errors.h"
#include "temp_collection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vantorel {
namespace {

using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// A std::string copy, so that the expected texts can be joined with +.
const std::string kFooter(SourceFooter);

TEST(SourceFooter, IsTheSourceLineInWindows1252) {
    // The literal here is UTF-8 while the footer holds one byte for each accent or sign, so it is
    // decoded before comparing.
    EXPECT_EQ(Cp1252ToUtf8(SourceFooter), "Source: Vantorel´s Cheat Collection © www.vantorel.example");
}

TEST(AppendSourceFooter, GivesThreeOutcomes) {
    // In each case the result is the text, CR LF, the footer, CR LF. The first CR LF ends an
    // unfinished last line, or shows as an empty line when there is none to end.
    const std::pair<std::string_view, std::string> cases[] = {
        {"A\r\nB\r\n", "A\r\nB\r\n\r\n" + kFooter + "\r\n"}, // an empty line shows between
        {"A\r\nB", "A\r\nB\r\n" + kFooter + "\r\n"},
        {"", "\r\n" + kFooter + "\r\n"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(AppendSourceFooter(text), expected) << text;
    }
}

class ExportCheatTest : public ::testing::Test {
protected:
    // Built anew for each test. The file counts below rely on it starting with no files.
    TempCollection folder{false};
};

TEST_F(ExportCheatTest, WritesTheBytesUnchangedAndReplacesAnOldFile) {
    std::string every_byte;
    // The values include NUL, lone CR and lone LF, which handling the bytes as text could cut or
    // change.
    for (int b = 0; b < 256; ++b) {
        every_byte += static_cast<char>(b);
    }
    // Longer than the 256 bytes that replace it, so a leftover tail would show.
    WriteFile("out.cht", std::string(1000, 'o'));
    ExportCheat(every_byte, "out.cht");
    EXPECT_EQ(ReadFile("out.cht"), every_byte);

    ExportCheat("", "out.cht");
    EXPECT_EQ(ReadFile("out.cht"), "");
    EXPECT_EQ(folder.Snapshot().size(), 1u);
}

TEST_F(ExportCheatTest, ExportingTwiceGivesTwoSourceLines) {
    const std::string first = AppendSourceFooter("Infinite lives\r\n");
    ExportCheat(first, "first.cht");
    // The input already ends in a footer, and another is added without looking for it.
    const std::string second = AppendSourceFooter(first);
    ExportCheat(second, "second.cht");

    EXPECT_EQ(ReadFile("first.cht"), "Infinite lives\r\n\r\n" + kFooter + "\r\n");
    EXPECT_EQ(ReadFile("second.cht"), "Infinite lives\r\n\r\n" + kFooter + "\r\n\r\n" + kFooter + "\r\n");
}

TEST_F(ExportCheatTest, ACreateFailureNamesThePathInUtf8) {
    ASSERT_EQ(::mkdir("folder.cht", 0755), 0);
    // The first two lack their parent folder, and the second also holds a character that
    // Windows-1252 cannot store. The third is an existing folder.
    const char* const paths[] = {"missing/x.cht", "nicht-da/Ärger ✓.cht", "folder.cht"};
    for (const std::string path : paths) {
        try {
            ExportCheat("text", path);
            ADD_FAILURE() << path << " was written";
        } catch (const CannotCreateFile& e) {
            EXPECT_EQ(e.what(), "Cannot create file " + path);
            EXPECT_EQ(e.encoding(), CheatError::Encoding::Utf8) << path;
        }
    }
    // Snapshot does not count folders, so folder.cht is not in the number.
    EXPECT_EQ(folder.Snapshot().size(), 0u);
}

TEST_F(ExportCheatTest, AShortWriteLeavesTheOldFileByteIdentical) {
    const std::string old_bytes = "old cheat\r\n" + kFooter + "\r\n";
    WriteFile("out.cht", old_bytes);
    EXPECT_EQ(
        test_support::RunWithFileSizeLimit(4096, [] { ExportCheat(std::string(10000, 'n'), "out.cht"); }),
        "Stream write error");
    EXPECT_EQ(ReadFile("out.cht"), old_bytes);
    EXPECT_EQ(folder.Snapshot().size(), 1u);
}

} // namespace
} // namespace vantorel
