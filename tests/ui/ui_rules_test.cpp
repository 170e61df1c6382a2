// SPDX-License-Identifier: GPL-3.0-or-later
// The small rules the windows are built on, each against a table.
#include "application.h"
#include "display_text.h"
#include "errors.h"
#include "game_list_delegate.h"
#include "logo.h"
#include "menu_access_keys.h"
#include "widest_lines.h"
#include "window_layout.h"

#include <QFile>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

// Lines are numbered as Scintilla numbers them: a break is CR LF, a lone CR or a lone LF.
TEST(WidestLineCandidates, AreTheLinesNearTheWidestEstimateWidestFirst) {
    // Indexed by byte value; a line's estimate is the sum of its bytes' entries. With the tab
    // entry at 40, "a", tab, "a" comes to 5 + 40 + 5 = 50 and beats nine letters at 45.
    std::array<float, 256> advances{};
    advances.fill(5);
    advances['W'] = 10;
    advances['\t'] = 40;
    struct Row {
        const char* text;
        float slack;
        std::size_t most;
        std::vector<std::size_t> lines;
    };
    const Row rows[] = {
        {"", 0, 8, {0}},
        {"ab\r\nabcd\r\nabc", 0, 8, {1}},
        {"ab\rabcd\nabc\n\rabcde", 0, 8, {4}},        // lone CR, lone LF, LF then CR
        {"iiiiiiiiiiii\r\nWWWWWWW\r\nii", 0, 8, {1}}, // 70 px beat 60
        {"a\ta\r\naaaaaaaaa", 0, 8, {0}},             // a tab may reach 40 px on
        {"aaaa\r\naaa\r\naaaa\r\na", 5, 8, {0, 2, 1}},
        {"aaaa\r\naaa\r\naaaa\r\na", 5, 2, {0, 2}},
        // breaks found past whole steps of 16 bytes: 100, 180 and 185 px
        {"aaaaaaaaaaaaaaaaaaaa\rWWWWWWWWWWWWWWWWWW\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 5, 8, {2, 1}},
    };
    for (const Row& row : rows) {
        // The vectors are compared element by element, so the order of the candidates counts as
        // well as which lines they are.
        EXPECT_EQ(WidestLineCandidates(row.text, advances, row.slack, row.most), row.lines) << row.text;
    }
}

// A name too long for its row keeps its start and shows where it differs from its neighbours.
TEST(NameAsShown, KeepsTheStartAndWhereANeighbourDiffers) {
    const QFontMetrics metrics(WindowFont());
    const int width = 140;
    const QString series = QStringLiteral("Legends of the Drowned Lantern Keep");
    // The order matters: each name is shortened against the entries just before and after it, and
    // the checks below pick rows by index.
    const QStringList list = {
        QStringLiteral("Ember Vault"),
        QStringLiteral("Ember Vault 2 (Europe) (En,Fr)"),
        QStringLiteral("Ember Vault 2 (Europe) (En,Fr,De)"),
        series,
        series + QStringLiteral(" - Part One (Europe) (En,Fr)"),
        series + QStringLiteral(" - Part One (Europe) (En,Fr,De)"),
        series + QStringLiteral(" - Part Two (Europe) (En,Fr)"),
        series + QStringLiteral(" - Part Two (USA)"),
        series + QStringLiteral(" - Part Two (USA) (Rev 1)"),
        QStringLiteral("Zephyr Bay Racing Deluxe Championship Edition (Japan)"),
    };
    QStringList shown;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The first and last names have one neighbour only; a null string stands in for the other.
        shown << NameAsShown(list[i], i > 0 ? list[i - 1] : QString(),
                             i + 1 < list.size() ? list[i + 1] : QString(), metrics, width);
    }
    EXPECT_EQ(shown[0], list[0]); // it fits
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(shown[i].toStdString());
        EXPECT_LE(metrics.horizontalAdvance(shown[i]), width);
        EXPECT_TRUE(shown[i].startsWith(list[i].left(5))); // the start stays readable
        // Two neighbours cut to the same text could not be told apart in the list.
        if (i > 0) {
            EXPECT_NE(shown[i], shown[i - 1]);
        }
    }
    // Where the neighbours differ early, the name is only cut at its end.
    EXPECT_EQ(shown.back(), metrics.elidedText(list.back(), Qt::ElideRight, width));
    // Where this name is the start of a longer neighbour's, its end shows.
    EXPECT_TRUE(shown[7].endsWith(QStringLiteral("(USA)"))) << shown[7].toStdString();
    // Name 5 differs from the one before it only by ",De", so that part has to survive the cut.
    // The search is case-sensitive, and "De" occurs nowhere else in the name.
    EXPECT_TRUE(shown[5].contains(QStringLiteral("De"))) << shown[5].toStdString();
}

TEST(ApplicationTitle, ComesFromTheExecutablesFileName) {
    // The title ends before the first dot, not the last, so "AbcDef.old.exe" loses both endings
    // and ".hidden" has nothing left. The first letter keeps its case and later capitals become
    // small.
    const std::pair<const char*, const char*> cases[] = {
        {"Vantorel", "Vantorel"},
        {"vantorel", "vantorel"},
        {"CheatBox.old", "Cheatbox"},
        {"AbcDef.old.exe", "Abcdef"},
        {"cheats", "cheats"},
        {"ui_tests", "ui_tests"},
        {".hidden", ""},
    };
    for (const auto& [file_name, title] : cases) {
        EXPECT_EQ(TitleFromFileName(file_name), title) << file_name;
    }
    EXPECT_EQ(ApplicationTitle(), "ui_tests"); // this test program's own name
}

TEST(ErrorBox, AddsAFullStopAfterCharactersPastIt) {
    // The last character's code decides: "m" and "2" come after "." (0x2E) and get a stop, while
    // "!", ")" and "," come before it and do not. An empty message has no last character and stays
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Cannot open file pclist.txt", "Cannot open file pclist.txt."},
        {"Disk 2", "Disk 2."},
        {"Done.", "Done."},
        {"Oops!", "Oops!"},
        {"(see above)", "(see above)"},
        {"a,", "a,"},
        {"slash/", "slash/."}, // "/" comes after "."
        {"", ""},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(ErrorBoxText(message), text) << message;
    }
}

TEST(ErrorBox, ReadsLibraryMessagesAsWindows1252) {
    EXPECT_EQ(MessageOf(CannotOpenFile("Cheats\\PC\\L\xE9gende.vrl")),
              QString::fromUtf8("Cannot open file Cheats\\PC\\L\u00e9gende.vrl"));
    // The error carries its own encoding. Read as Windows-1252, the bytes C3 A9 would show as two
    // characters instead of one é.
    EXPECT_EQ(MessageOf(CannotCreateFile("/home/me/r\xC3\xA9sum\xC3\xA9.cht", CheatError::Encoding::Utf8)),
              QString::fromUtf8("Cannot create file /home/me/r\u00e9sum\u00e9.cht"));
    EXPECT_EQ(MessageOf(std::runtime_error("plain")), "plain");
}

TEST(MenuAccessKeys, EachItemTakesItsFirstFreeLetterOrDigit) {
    // Letters are taken regardless of case: after "a", the item "A" has none left and stays
    // unmarked, while "Ab" moves on to "b". Accented letters are passed over. A literal "&" is
    // doubled because Qt takes a single one as the access key mark.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"File", "About"}, {"&File", "&About"}},
        {{"Add Cheat", "Print to File", "Print Cheat", "-", "Exit"},
         {"&Add Cheat", "&Print to File", "P&rint Cheat", "-", "&Exit"}},
        {{"a", "A", "Ab"}, {"&a", "A", "A&b"}},
        {{"1st", "!x", "..."}, {"&1st", "!&x", "..."}},
        {{"R&D", "Run"}, {"&R&&D", "R&un"}},
        {{"\u00e9t\u00e9", "\u00c9"}, {"\u00e9&t\u00e9", "\u00c9"}},
    };
    for (const auto& [captions, marked] : cases) {
        EXPECT_EQ(WithAccessKeys(captions), marked) << captions.join('|').toStdString();
    }
}

TEST(DisplayText, MapsNamesBothWays) {
    EXPECT_EQ(FromCp1252Bytes("\xA0\x80\xE9\t\x0C"), QString::fromUtf8("\u00a0\u20ac\u00e9\t\f"));
    EXPECT_EQ(ToCp1252Bytes(QString::fromUtf8("Caf\u00e9\n")), "Caf\xE9\n"); // no line-break handling
    try {
        // This character is a surrogate pair in a QString, so the message must name both halves as
        // one character.
        ToCp1252Bytes(QString::fromUtf8("ok \U0001F600"));
        ADD_FAILURE() << "an emoji was encoded";
    } catch (const UnencodableCharacter& e) {
        EXPECT_STREQ(e.what(), "Character \"\U0001F600\" cannot be stored in a cheat file");
    }
}

TEST(FitInto, MovesAWindowOnlyAsFarAsItsAreaNeeds) {
    // The area spans x 0 to 800 and y 24 to 600. A frame 696 wide moves left to 800 - 696 = 104,
    // and one 300 high moves up to 600 - 300 = 300. When a frame is too large, the area's top left
    // corner wins.
    const QRect area(0, 24, 800, 576); // a panel above
    const std::tuple<const char*, QRect, QPoint> cases[] = {
        {"fits", {192, 112, 400, 300}, {192, 112}},
        {"past the right edge", {192, 112, 696, 480}, {104, 112}},
        {"past the bottom", {10, 400, 300, 300}, {10, 300}},
        {"under the panel", {37, 0, 725, 459}, {37, 24}},
        {"larger than the area", {192, 107, 828, 612}, {0, 24}},
        {"left of the area", {-50, 100, 200, 100}, {0, 100}},
    };
    for (const auto& [what, frame, place] : cases) {
        EXPECT_EQ(FitInto(frame, area), place) << what;
    }
    // Positions are in desktop coordinates, so an area need not start near zero: this one spans x
    // 1600 to 2880 and the frame stays put.
    EXPECT_EQ(FitInto({1700, 50, 500, 400}, {1600, 0, 1280, 1024}), QPoint(1700, 50)); // a second screen
}

TEST(Logo, DecodesTheBuiltInJpegAndRefusesBrokenBytes) {
    const QImage logo = DecodeLogo();
    EXPECT_EQ(logo.size(), QSize(500, 300));
    EXPECT_EQ(logo.pixelColor(450, 290), QColor(Qt::black)); // the right part shows black only
    QFile file(":/vantorel/logo.jpg");
    // Stop here on failure, or the truncation check below would run on an empty array.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The cut copy begins like the real picture, so looking at the leading bytes alone would not
    // refuse it; the plain text below fails from its first byte.
    EXPECT_THROW(DecodeJpeg(bytes.left(200)), CheatError);
    EXPECT_THROW(DecodeJpeg("not a jpeg"), CheatError);
}

} // namespace
} // namespace vantorel
