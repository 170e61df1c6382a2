// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "program.h"
#include "temp_collection.h"
#include "text_area.h"
#include "ui_test_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantorel {
namespace {

using test_support::ErrorBoxes;
using test_support::Find;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

// Runs `steps` inside the modal showing that `open` starts, then lets `open` return.
void WhileShown(QDialog& dialog, const std::function<void()>& open, const std::function<void()>& steps) {
    // The timer is queued before `open` is called, so it can fire only once the modal showing runs
    // its event loop. A fatal assertion inside `steps` returns from that callable alone, so the
    // dialog is still closed below and `open` does not hang.
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isModal());
        steps();
        ran = true;
        // The steps may have closed the dialog themselves, for example through Button2; otherwise
        // it must be closed here, or the modal loop would keep `open` from returning.
        if (dialog.isVisible()) {
            dialog.close();
        }
    });
    open();
    EXPECT_TRUE(ran);
}

// The members are built in declaration order, so the temporary collection and the error box
// recorder exist before the program starts and outlast it. The tests reach the collection's files
// by paths relative to the current directory.
class AddCheatsTest : public ::testing::Test {
protected:
    AddCheatsTest() { program.Form1.show(); }

    QLineEdit* Name() { return Find<QLineEdit>(&program.Form3, "Edit1"); }
    TextArea* Body() { return Find<TextArea>(&program.Form3, "memo1"); }
    // The number picks the cheat type and with it the folder and list file: 6 writes to Cheats/GB
    // and GBList.txt, 2 to Cheats/N64 and N64list.txt. Tests that click no radio button expect
    // pclist.txt.
    QRadioButton* Radio(int n) {
        return Find<QRadioButton>(&program.Form3, ("RadioButton" + std::to_string(n)).c_str());
    }
    // Goes through the main window's menu action rather than showing Form3 directly, so the modal
    // showing is the one a user gets. Calling it twice shows the same Form3 object again.
    void Open(const std::function<void()>& steps) {
        WhileShown(
            program.Form3, [this] { Find<QAction>(&program.Form1, "AddCheat1")->trigger(); }, steps);
    }
    void Add() { Find<QPushButton>(&program.Form3, "Button1")->click(); }

    TempCollection collection;
    ErrorBoxes boxes;
    Program program;
};

TEST_F(AddCheatsTest, AddsTwoCheatsInARowWithTheExactBytes) {
    // A list entry that is already there shows that adding appends to the file instead of
    // rewriting it.
    WriteFile("GBList.txt", "Old\r\n");
    Open([this] {
        EXPECT_EQ(QApplication::activeModalWidget(), &program.Form3);
        Radio(6)->click();
        QTest::keyClicks(Name(), "Vel");
        Name()->insert(QString::fromUtf8("\u00e9")); // QTest types ASCII only
        QTest::keyClicks(Name(), " Quest");
        QTest::keyClicks(Body(), "line 1");
        QTest::keyClick(Body(), Qt::Key_Return); // Enter starts a new line, it adds nothing
        QTest::keyClicks(Body(), "line 2");
        EXPECT_TRUE(collection.Snapshot().count("Cheats/GB/Vel\xC3\xA9 Quest.vrl") == 0);
        Add();
        EXPECT_TRUE(Name()->text().isEmpty());
        EXPECT_TRUE(Body()->text().isEmpty());
        EXPECT_TRUE(Radio(6)->isChecked());
        QTest::keyClicks(Name(), "Second");
        Add();
    });
    EXPECT_TRUE(boxes.shown.empty());
    // The title line is followed by four empty lines and then the body. The accented letter is two
    // UTF-8 bytes in the file's name but the single byte E9 in its contents and in the list.
    EXPECT_EQ(ReadFile("Cheats/GB/Vel\xC3\xA9 Quest.vrl"),
              "Vel\xE9 Quest\r\n\r\n\r\n\r\n\r\nline 1\r\nline 2\r\n");
    // An empty body still ends with its own line break: one for the title, four empty lines and
    // one for the body make six.
    EXPECT_EQ(ReadFile("Cheats/GB/Second.vrl"), "Second\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(ReadFile("GBList.txt"), "Old\r\nVel\xE9 Quest\r\nSecond\r\n");
    // The main window is not told: its list changes only when a list is loaded again.
    EXPECT_FALSE(program.Form3.isVisible());
}

TEST_F(AddCheatsTest, AFailedAddKeepsTheTypedTextForTheNextTry) {
    ::rmdir("Cheats/N64");
    // With its folder removed, the cheat file cannot be created. The retry changes only the name,
    // so the "body" text in Kart.vrl must be what was typed before the failure.
    Open([this] {
        Radio(2)->click();
        QTest::keyClicks(Name(), "Moss");
        QTest::keyClicks(Body(), "body");
        Add();
        ASSERT_EQ(boxes.Texts(), QStringList{"Cannot create file Cheats\\N64\\Moss.vrl."});
        EXPECT_EQ(Name()->text(), "Moss");
        EXPECT_EQ(Body()->text(), "body");
        EXPECT_TRUE(program.Form3.isVisible());

        ::mkdir("Cheats/N64", 0755);
        Name()->setText("Kart");
        Add();
    });
    // Kart alone in the list shows that the failed attempt left no entry for Moss.
    EXPECT_EQ(ReadFile("N64list.txt"), "Kart\r\n");
    EXPECT_EQ(ReadFile("Cheats/N64/Kart.vrl"), "Kart\r\n\r\n\r\n\r\n\r\nbody\r\n");
    EXPECT_FALSE(test_support::Exists("Cheats/N64/Moss.vrl"));
}

// Another program holding the collection's lock past the wait: the box says the collection was
// busy and nothing was written, and nothing was.
TEST_F(AddCheatsTest, ABusyCollectionSaysSoAndWritesNothing) {
    // A flock lock belongs to the open file description, not to the process, so a lock held
    // through this descriptor conflicts with one requested through another, even within this test.
    const int holder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto before = collection.Snapshot();
    Open([this] {
        Name()->setText("Moss");
        Add();
    });
    ::close(holder);
    EXPECT_EQ(boxes.Texts(), QStringList{"Cannot create file pclist.txt: another program kept the collection "
                                         "busy for 3 seconds; nothing was written."});
    EXPECT_EQ(collection.Snapshot(), before);
}

TEST_F(AddCheatsTest, ACharacterNoCheatFileCanHoldIsRefusedAndKept) {
    Open([this] {
        Name()->setText("Game");
        // The euro sign is accepted and only the omega is named in the message, so the test tells
        // a storable non-ASCII character from one that is not.
        Body()->setText(QString::fromUtf8("price 5\u20ac \u03a9"));
        Add();
    });
    EXPECT_EQ(boxes.Texts(),
              QStringList{QString::fromUtf8("Character \"\u03a9\" cannot be stored in a cheat file.")});
    EXPECT_EQ(Body()->text(), QString::fromUtf8("price 5\u20ac \u03a9"));
    EXPECT_EQ(ReadFile("pclist.txt"), "");
}

TEST_F(AddCheatsTest, KeepsItsTextAndTypeBetweenShowingsAndEscapeDoesNothing) {
    Open([this] {
        Radio(4)->click();
        Name()->setText("Half");
        Body()->setText("typed");
        // A QDialog normally closes on Escape and clicks its default button on Return, so both
        // keys need a check that the dialog stays open.
        QTest::keyClick(Body(), Qt::Key_Escape);
        EXPECT_TRUE(program.Form3.isVisible());
        QTest::keyClick(Name(), Qt::Key_Return); // neither button is a default
        EXPECT_TRUE(program.Form3.isVisible());
        Find<QPushButton>(&program.Form3, "Button2")->click();
        EXPECT_FALSE(program.Form3.isVisible());
    });
    Open([this] {
        EXPECT_EQ(Name()->text(), "Half");
        EXPECT_EQ(Body()->text(), "typed");
        EXPECT_TRUE(Radio(4)->isChecked());
    });
    EXPECT_EQ(ReadFile("psxlist.txt"), ""); // closing adds nothing
}

TEST_F(AddCheatsTest, SitsWhereTheLayoutSays) {
    Open([this] {
        EXPECT_EQ(program.Form3.frameGeometry().size(), QSize(696, 480));
        EXPECT_EQ(program.Form3.windowTitle(), "Add Cheats");
        EXPECT_EQ(Body()->geometry(), QRect(-1, 39, 689, 409));
        EXPECT_EQ(Radio(3)->geometry(), QRect(352, 16, 57, 17));
        EXPECT_EQ(Find<QPushButton>(&program.Form3, "Button1")->geometry(), QRect(608, 8, 75, 25));
        EXPECT_EQ(program.Form3.focusWidget(), Name());
        // Moves the focus away from its starting place, so that the second showing can tell a
        // remembered focus from a fresh one.
        Body()->setFocus();
    });
    Open([this] { EXPECT_EQ(program.Form3.focusWidget(), Body()); }); // focus returns where it was
}

TEST_F(AddCheatsTest, TabFollowsTheTabOrderAndArrowsMoveBetweenTypes) {
    Open([this] {
        program.Form3.activateWindow();
        // `QApplication::focusWidget()` is null while no window of the application is active, so
        // the key clicks below depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Form3));
        Radio(4)->click();
        Name()->setFocus();
        QStringList visited;
        // Six steps for five stops: the last one shows that the order wraps round to Edit1. The
        // radio buttons count as one stop, entered at the checked button.
        for (int i = 0; i < 6; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(visited, (QStringList{"Edit1", "memo1", "Button1", "RadioButton4", "Button2", "Edit1"}));

        Radio(4)->setFocus();
        QTest::keyClick(Radio(4), Qt::Key_Right);
        EXPECT_TRUE(Radio(5)->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), Radio(5));
        QTest::keyClick(Radio(5), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Name()); // RadioButton6 is no stop: round to the start
    });
}

// The first places were chosen for a screen larger than this one (800x600): each window then
// moves only as far as it must to lie on the screen's available area.
TEST_F(AddCheatsTest, ADialogTooWideForTheScreenMovesOntoIt) {
    const QRect area = program.Form1.screen()->availableGeometry();
    // The first place puts the left edge at 192, so the 696 wide frame would end at 888. On an
    // area 800 wide starting at 0, it has to move left to 104.
    ASSERT_LT(area.width(), 192 + 696);
    Open([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(program.Form3.frameGeometry()); }))
            << program.Form3.frameGeometry().x();
        EXPECT_EQ(program.Form3.frameGeometry().right(), area.right()); // no farther than needed
        // The height needs no correction: 112 + 480 = 592 still fits in 600.
        EXPECT_EQ(program.Form3.pos().y(), 112);
        program.Form3.move(150, 90); // where the user puts it, it stays
    });
    // At x 150 the frame ends at 846, past an 800 wide screen, yet it stays: the correction is not
    // applied again to a place the user chose.
    Open([&] { EXPECT_EQ(program.Form3.pos(), QPoint(150, 90)); });
}

// Builds its own program because the font has to be in the options before the windows are
// constructed.
TEST(AboutBoxPlace, AScaledBoxWiderThanTheScreenShowsFromItsLeftEdge) {
    TempCollection collection;
    ErrorBoxes boxes;
    QFont big = WindowFont();
    big.setPointSize(18);
    TForm1::Options options;
    options.window_font = big;
    Program program(options);
    program.Form1.show();
    const QRect area = program.Form1.screen()->availableGeometry();
    ASSERT_GT(program.Form2.width(), area.width()); // the client area grows with the font
    WhileShown(
        program.Form2, [&] { Find<QAction>(&program.Form1, "About1")->trigger(); },
        [&] {
            // A box wider than the area cannot fit, so its left edge is what must be aligned.
            EXPECT_TRUE(QTest::qWaitFor([&] { return program.Form2.frameGeometry().left() == area.left(); }));
            EXPECT_EQ(program.Form2.frameGeometry().top(), 107); // it fits the screen's height
        });
    EXPECT_TRUE(area.contains(program.Form1.frameGeometry())); // the main window still centred on it
}

// Unlike the Add Cheats fixture, this one leaves the main window hidden; a test that needs it on
// screen shows it itself.
class AboutBoxTest : public ::testing::Test {
protected:
    TempCollection collection;
    ErrorBoxes boxes;
    Program program;
};

TEST_F(AboutBoxTest, ShowsTheFixedFactsOverTheLogo) {
    program.Form1.show();
    WhileShown(
        program.Form2, [this] { Find<QAction>(&program.Form1, "About1")->trigger(); },
        [this] {
            EXPECT_EQ(program.Form2.windowTitle(), "About...");
            EXPECT_EQ(program.Form2.size(), QSize(414, 306));
            EXPECT_EQ(program.Form2.minimumSize(), program.Form2.maximumSize()); // not resizable
            const std::pair<const char*, const char*> labels[] = {
                {"Label1", "Version........: 4.36.05"},
                {"Label3", "Webpage......: www.vantorel.example"},
                {"Label4", "E-mail............: cheats@vantorel.example"},
                {"Label9", "PSX2 Cheats: 67"},
                {"Label12", "LANTERFOLD EDITION"},
            };
            for (const auto& [name, text] : labels) {
                auto* label = Find<QLabel>(&program.Form2, name);
                EXPECT_EQ(label->text(), text);
                EXPECT_TRUE(label->font().bold());
                EXPECT_EQ(label->font().pointSizeF(), 8.0);
                EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
                EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
            }
            EXPECT_EQ(Find<QLabel>(&program.Form2, "Label2")->pos(), QPoint(296, 72));
            const QPixmap logo = Find<QLabel>(&program.Form2, "Image1")->pixmap();
            // The picture is wider than the 414 pixel box, so part of it is cut off at the right.
            EXPECT_EQ(logo.size(), QSize(500, 300));

            QTest::keyClick(&program.Form2, Qt::Key_Escape);
            QTest::keyClick(&program.Form2, Qt::Key_Return);
            EXPECT_TRUE(program.Form2.isVisible());
        });
    EXPECT_FALSE(program.Form2.isVisible());
}

// Each label paints its own black box over the logo: none of the boxes may hide a drawn part
// of it. The main window shows the logo's left 409 columns, so everything drawn lies there.
TEST_F(AboutBoxTest, NoLabelCoversADrawnPartOfTheLogo) {
    auto* image = Find<QLabel>(&program.Form2, "Image1");
    const QImage logo = image->pixmap().toImage();
    const auto drawn = [&](int x, int y) {
        // A pixel counts as drawn when its brightest channel exceeds 24: (0, 25, 0) is drawn, (20,
        // 24, 10) is background.
        return qMax(qMax(qRed(logo.pixel(x, y)), qGreen(logo.pixel(x, y))), qBlue(logo.pixel(x, y))) > 24;
    };
    for (QLabel* label : program.Form2.findChildren<QLabel*>()) {
        if (label == image) {
            continue;
        }
        // Translates the label into the logo's own coordinates and clips it, so no pixel outside
        // the image is read. A label wholly beside the logo gives an empty rectangle, and the
        // loops do not run.
        const QRect box = label->geometry().translated(-image->pos()).intersected(logo.rect());
        int covered = 0;
        // The bounds are inclusive because QRect's `bottom()` and `right()` are the last row and
        // column inside the rectangle.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                covered += drawn(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(covered, 0) << label->objectName().toStdString() << " at " << box.x() << "," << box.y()
                              << " " << box.width() << "x" << box.height();
    }
    int drawn_in_view = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            EXPECT_FALSE(x >= 409 && drawn(x, y)) << x << "," << y;
            drawn_in_view += drawn(x, y) ? 1 : 0;
        }
    }
    // The integer result is 12474 pixels, about a tenth of a 409 by 305 area. Without this minimum
    // an all-black picture would pass both checks above.
    EXPECT_GT(drawn_in_view, 409 * 305 / 10); // a logo, not a blank picture
}

} // namespace
} // namespace vantorel
