// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's outputs: the text lines, their escapes, and JSON strings.
#include "check_helpers.h"
#include "checker.h"
#include "display.h"
#include "report.h"
#include "temp_collection.h"

#include <gtest/gtest.h>

namespace vantorel::check {
namespace {

using test_support::WriteCheat;
using test_support::WriteList;
using vantorel::test_support::TempCollection;

// Builds small collections on disk, checks them, and compares the resulting text with exact
// expected strings, so a change in spacing, order or wording fails here. The first two tests go
// the whole way: lists and cheats are written, CheckCollection gathers a report, and FormatText
// renders it, in one case after Relist has updated it. The remaining tests call the escaping and
// tag functions directly and need no collection. The temporary collection comes first in a test
// because the files are then written by relative path.
TEST(FormatText, OneHeaderPerTypeFindingsBelowThenASummary) {
    TempCollection collection;
    WriteList("pclist.txt", "Here\r\nGone\r\n");
    // Gone is listed without a cheat and Lost has a cheat without an entry, so the counts match at
    // 2 and 2 yet there are two findings.
    WriteCheat("Cheats/PC/Here.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    WriteCheat("Cheats/N64/Moss.vrl");
    WriteList("N64list.txt", "Moss\r\n");
    EXPECT_EQ(FormatText(CheckCollection()),
              "PC (pclist.txt, Cheats/PC): 2 listed, 2 cheat files: 2 findings\n"
              "  missing        line 2 \"Gone\": no cheat file Cheats/PC/Gone.vrl\n"
              "  orphan         Cheats/PC/Lost.vrl: game \"Lost\" is not listed\n"
              "N64 (N64list.txt, Cheats/N64): 1 listed, 1 cheat file: clean\n"
              "PSX2 (psx2list.txt, Cheats/PSX2): 0 listed, 0 cheat files: clean\n"
              "PSX (psxlist.txt, Cheats/PSX): 0 listed, 0 cheat files: clean\n"
              "DC (DClist.txt, Cheats/DC): 0 listed, 0 cheat files: clean\n"
              "GB (GBList.txt, Cheats/GB): 0 listed, 0 cheat files: clean\n"
              "6 machine types, 3 listed, 3 cheat files: 2 findings (missing 1, orphan 1)\n");
}

TEST(FormatText, SaysWhatRelistDidAndWhatItLeaves) {
    TempCollection collection;
    // One lone LF and one CR LF are enough to make the breaks mixed.
    WriteList("pclist.txt", "A\nB\r\n");
    WriteCheat("Cheats/PC/A.vrl");
    WriteCheat("Cheats/PC/B.vrl");
    WriteCheat("Cheats/PC/Lost.vrl");
    // Removing the extension leaves an empty game name, which cannot become a list line.
    WriteCheat("Cheats/PC/.vrl");
    Report report = CheckCollection();
    // Relist records its outcomes in the report, so it must run before formatting; the counts stay
    // as checked, with 2 listed even though Lost was appended.
    Relist(report);
    // The text is cut at the next type's header, leaving the PC section alone.
    EXPECT_EQ(
        FormatText(report).substr(0, FormatText(report).find("N64")),
        "PC (pclist.txt, Cheats/PC): 2 listed, 4 cheat files: 3 findings\n"
        "  mixed-breaks   pclist.txt mixes line breaks: 1 CR LF, 1 lone LF; --relist made them all CR LF\n"
        "  orphan         Cheats/PC/.vrl: game \"\" is not listed; --relist leaves it: its game name is "
        "empty\n"
        "  orphan         Cheats/PC/Lost.vrl: game \"Lost\" is not listed; appended to pclist.txt\n");
    // Three findings less the empty-named orphan give the two mended.
    EXPECT_EQ(SummaryLine(report), "6 machine types, 2 listed, 4 cheat files: 3 findings (mixed-breaks 1, "
                                   "orphan 2), 2 mended by --relist");
}

TEST(ShowName, ControlCharactersAreEscapedAndTextBecomesUtf8) {
    // Names arrive as Windows-1252 bytes: E9 becomes U+00E9 and 80 becomes the euro sign, U+20AC.
    EXPECT_EQ(ShowName("L\xE9gende \x80"), "L\xC3\xA9gende \xE2\x82\xAC");
    EXPECT_EQ(ShowName("a\tb\x01\x7F\x81"), "a\\x09b\\x01\\x7F\\x81");
    EXPECT_EQ(Quoted("x"), "\"x\"");
}

TEST(ShowPath, BytesThatAreNotUtf8AreEscaped) {
    EXPECT_EQ(ShowPath("Cheats/PC/L\xC3\xA9gende.vrl"), "Cheats/PC/L\xC3\xA9gende.vrl");
    // FF never occurs in UTF-8, and C3 is a lead byte with nothing after it.
    EXPECT_EQ(ShowPath("bad\xFF\xC3"), "bad\\xFF\\xC3");
    // C2 81 is valid UTF-8 for the control character U+0081, so both its bytes are escaped.
    EXPECT_EQ(ShowPath("new\nline\xC2\x81"), "new\\x0Aline\\xC2\\x81");
}

// Bytes that are not UTF-8 (a name on disk) become the lone surrogates U+DC80-U+DCFF, which
// Python's surrogateescape turns back into those bytes.
TEST(JsonString, EscapesAndKeepsEveryByte) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
        {"a\tb\nc\rd\x01\x1F\x7F", "\"a\\tb\\nc\\rd\\u0001\\u001f\\u007f\""},
        {"L\xC3\xA9gende \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"L\xC3\xA9gende \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        {"Caf\xE9 Quest", "\"Caf\\udce9 Quest\""},
        {"bad\xFF\xC3", "\"bad\\udcff\\udcc3\""},
        {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""}, // an encoded surrogate is not UTF-8
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(JsonString(text), json);
    }
}

// These tags also appear in the text report, where the longest, at 14 characters, just fit the
// 15-character column.
TEST(KindTag, StableNames) {
    EXPECT_EQ(KindTag(FindingKind::ListNul), "nul");
    EXPECT_EQ(KindTag(FindingKind::MixedBreaks), "mixed-breaks");
    EXPECT_EQ(KindTag(FindingKind::EmptyEntry), "empty-entry");
    EXPECT_EQ(KindTag(FindingKind::UnsafeName), "unsafe-name");
    EXPECT_EQ(KindTag(FindingKind::Missing), "missing");
    EXPECT_EQ(KindTag(FindingKind::Unreadable), "unreadable");
    EXPECT_EQ(KindTag(FindingKind::Duplicate), "duplicate");
    EXPECT_EQ(KindTag(FindingKind::CaseDuplicate), "case-duplicate");
    EXPECT_EQ(KindTag(FindingKind::CaseClash), "case-clash");
    EXPECT_EQ(KindTag(FindingKind::Orphan), "orphan");
    EXPECT_EQ(KindTag(FindingKind::OutsideLink), "outside-link");
    EXPECT_EQ(KindTag(FindingKind::MisplacedLink), "misplaced-link");
    EXPECT_EQ(KindTag(FindingKind::TempFile), "temp-file");
    EXPECT_EQ(KindTag(FindingKind::BackupFile), "backup-file");
}

} // namespace
} // namespace vantorel::check
