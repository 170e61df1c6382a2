// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"
#include "program.h"
#include "temp_collection.h"
#include "text_area.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vantorel {
namespace {

using test_support::ErrorBoxes;
using test_support::Find;
using test_support::TempCollection;
using test_support::WriteFile;

// Reads the model, not the screen, so entries scrolled out of sight are included, in the order in
// which the list shows them.
QStringList Rows(QListView* list) {
    QStringList rows;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        rows << list->model()->index(r, 0).data().toString();
    }
    return rows;
}

// As a click does: the row becomes the current one and the only one selected.
void Choose(QListView* list, int row) {
    list->setCurrentIndex(list->model()->index(row, 0));
}

// The constructor only writes files; Start builds the program. A test can therefore change the
// collection first, but must not use List, Memo, Edit or Radio before Start, as `program` is still
// null.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        // The list is out of order on purpose and has an empty line and a Windows-1252 byte, 0xE9
        // for é. Beta is listed without a cheat file, which the failure tests rely on.
        WriteFile("pclist.txt", "zephyr\r\nAshen\r\n\r\nb\xE9ta\r\nBeta\r\n");
        WriteFile("N64list.txt", "Moss\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", "Ashen\r\n\r\nInfinite lives\r\n");
        WriteFile("Cheats/PC/zephyr.vrl", "zephyr\nlone LF\n");
        WriteFile("Cheats/N64/Moss.vrl", "Moss\r\n\r\ncode\r\n");
    }

    QListView* List() { return Find<QListView>(&program->Form1, "ListBox1"); }
    TextArea* Memo() { return Find<TextArea>(&program->Form1, "Memo1"); }
    QLineEdit* Edit() { return Find<QLineEdit>(&program->Form1, "Edit1"); }
    // In these tests button 1 stands for PC, 2 for N64, 3 for PSX2 and 6 for GB.
    QRadioButton* Radio(int n) {
        return Find<QRadioButton>(&program->Form1, ("RadioButton" + std::to_string(n)).c_str());
    }
    // Gives -1 for a name that is not listed. Choose then makes an invalid index current, so
    // nothing is loaded.
    int RowOf(const QString& name) { return int(Rows(List()).indexOf(name)); }

    void Start(const TForm1::Options& options = {}) {
        program = std::make_unique<Program>(options);
        program->Form1.show();
        // Geometry, scrolling and visibility settle only once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Form1));
    }

    TempCollection collection;
    ErrorBoxes boxes;
    // Declared last, so the program is destroyed while the collection and the error recorder still
    // exist.
    std::unique_ptr<Program> program;
};

TEST_F(MainWindowTest, StartsWithThePcGamesSortedAndTheLogo) {
    Start();
    // The empty line of the file is kept as an entry and sorts first.
    EXPECT_EQ(Rows(List()), (QStringList{"", "Ashen", "Beta", "b\u00e9ta", "zephyr"}));
    EXPECT_TRUE(List()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_FALSE(Memo()->isVisible());
    EXPECT_TRUE(Find<QLabel>(&program->Form1, "Image1")->isVisible());
    EXPECT_TRUE(Edit()->text().isEmpty());
    EXPECT_TRUE(Radio(1)->isChecked());
    EXPECT_EQ(program->Form1.windowTitle(), "Vantorel - Lanterfold Edition");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, ChoosingAGameShowsItsCheatAndATypeSwitchKeepsIt) {
    Start();
    Choose(List(), RowOf("zephyr"));
    EXPECT_TRUE(Memo()->isVisible());
    EXPECT_EQ(Edit()->text(), "zephyr");
    // The file holds lone LFs. They become CR LF on loading, so the memo differs from the file's
    // bytes here.
    EXPECT_EQ(Memo()->text(), "zephyr\r\nlone LF\r\n"); // the area itself holds CR LF
    EXPECT_EQ(program->Form1.MemoText(), "zephyr\r\nlone LF\r\n");

    // A type switch refills the list and clears its selection, but loads no cheat. Name and text
    // stay until a row is chosen.
    Radio(2)->click();
    EXPECT_EQ(Rows(List()), QStringList{"Moss"});
    EXPECT_TRUE(List()->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(Edit()->text(), "zephyr"); // the last cheat stays until a game of N64 is chosen
    EXPECT_EQ(program->Form1.MemoText(), "zephyr\r\nlone LF\r\n");

    Choose(List(), 0);
    EXPECT_EQ(program->Form1.MemoText(), "Moss\r\n\r\ncode\r\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, ANewlyFilledListStartsAtItsTopAndANameShowsItsStart) {
    std::string gb, n64;
    // Counting from 1000 keeps all numbers at four digits, so alphabetical order is also numeric
    // order. 2000 entries are far more than the list can show at once.
    for (int i = 0; i < 2000; ++i) {
        gb += "Pocket Game " + std::to_string(1000 + i) + "\r\n";
        n64 += "Kart " + std::to_string(1000 + i) + "\r\n";
    }
    const std::string long_name = "Ember Vault 2 - The Lanterns of the Drowned Keep (Europe) (En,Fr)";
    WriteFile("GBList.txt", gb + long_name + "\r\n");
    WriteFile("N64list.txt", n64);
    WriteFile("Cheats/GB/" + long_name + ".vrl", long_name + "\r\n");
    Start();
    Radio(6)->click();
    Choose(List(), RowOf(QString::fromStdString(long_name)));
    // "Ember" sorts before "Pocket", so the chosen name sits in the first row and choosing it
    // scrolls nothing. The list is moved to its end here so that the type switch has a position to
    // reset.
    List()->scrollToBottom();
    ASSERT_GT(List()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Edit()->text().toStdString(), long_name);
    EXPECT_EQ(Edit()->cursorPosition(), 0);
    // The box shows the name's start: the caret before its first letter is at the box's left.
    const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // One letter's width is allowed for the box's frame and margin. A box showing the end of the
    // name would have the caret well outside its left edge.
    EXPECT_LT(caret.left(), Edit()->fontMetrics().horizontalAdvance(QLatin1Char('E')));

    Radio(2)->click();
    EXPECT_EQ(List()->verticalScrollBar()->value(), 0);
    // Checks the row really drawn at the top as well as the scroll bar's value.
    EXPECT_EQ(List()->indexAt(QPoint(2, 2)).row(), 0);
}

TEST_F(MainWindowTest, ArrowKeysLoadEachGameInTurn) {
    Start();
    List()->setFocus();
    Choose(List(), RowOf("Ashen"));
    // Beta has no cheat file, so this step fails to load: the name changes while the memo keeps
    // Ashen's text. Going up again loads Ashen as usual.
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(Edit()->text(), "Beta");
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(Edit()->text(), "Ashen");
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n");
    // The two keys come quickly enough to be searched as one prefix, "ze".
    QTest::keyClicks(List(), "ze"); // type-ahead
    EXPECT_EQ(Edit()->text(), "zephyr");
}

TEST_F(MainWindowTest, FailuresGoToTheErrorBoxAndKeepWhatWasDone) {
    Start();
    Choose(List(), RowOf("Ashen"));
    Choose(List(), RowOf("Beta")); // listed, but no cheat file
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Messages name the path with backslashes, although the files on disk are reached with forward
    // slashes.
    EXPECT_EQ(boxes.shown[0].text, "Cannot open file Cheats\\PC\\Beta.vrl.");
    EXPECT_EQ(boxes.shown[0].caption, ApplicationTitle());
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.shown[0].buttons, 1);
    // The name is shown even though the file could not be opened, and the memo keeps the previous
    // cheat. Name and text can therefore belong to different games after a failure.
    EXPECT_EQ(Edit()->text(), "Beta");
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n");

    ::unlink("psx2list.txt");
    // The type changes even when its list cannot be read: the button stays checked and the old
    // entries remain.
    Radio(3)->click();
    EXPECT_EQ(boxes.Texts().back(), "Cannot open file psx2list.txt.");
    EXPECT_TRUE(Radio(3)->isChecked());
    EXPECT_EQ(Rows(List()).size(), 5); // the PC entries stay; a choice now looks under PSX2
    Choose(List(), RowOf("Ashen"));
    EXPECT_EQ(boxes.Texts().back(), "Cannot open file Cheats\\PSX2\\Ashen.vrl.");
}

TEST_F(MainWindowTest, MissingListAtStartStillOpensTheWindow) {
    ::unlink("pclist.txt");
    // The first list is read during Start. The error is caught because `boxes` was built with the
    // fixture, before any Program.
    Start();
    ASSERT_EQ(boxes.Texts(), QStringList{"Cannot open file pclist.txt."});
    EXPECT_EQ(List()->model()->rowCount(), 0);
    EXPECT_TRUE(program->Form1.isVisible());
}

TEST_F(MainWindowTest, AnEqualTextLeavesTheMemoUntouched) {
    WriteFile("pclist.txt", "Ashen\r\nashen\r\n"); // both name the same file
    std::string cheat;
    for (int i = 0; i < 200; ++i) {
        cheat += "line " + std::to_string(i) + " " + std::string(300, 'x') + "\r\n";
    }
    WriteFile("Cheats/PC/Ashen.vrl", cheat);
    Start();
    Choose(List(), 0);
    Memo()->setSelection(120, 3, 120, 6);
    // Scrolling comes after the selection, because selecting may itself scroll the view to the
    // caret.
    Memo()->SendScintilla(TextArea::SCI_SETFIRSTVISIBLELINE, 100UL);
    Memo()->SendScintilla(TextArea::SCI_SETXOFFSET, 200UL);
    const auto view = [this] {
        int line_from = 0, index_from = 0, line_to = 0, index_to = 0;
        Memo()->getSelection(&line_from, &index_from, &line_to, &index_to);
        return std::vector<long>{line_from,
                                 index_from,
                                 line_to,
                                 index_to,
                                 Memo()->SendScintilla(TextArea::SCI_GETFIRSTVISIBLELINE),
                                 Memo()->SendScintilla(TextArea::SCI_GETXOFFSET)};
    };
    const std::vector<long> before = view();
    // Proves that the selection and both offsets were taken. If the view were still at its start,
    // the later comparison would hold even after a reload.
    ASSERT_EQ(before, (std::vector<long>{120, 3, 120, 6, 100, 200}));
    QSignalSpy changes(Memo(), &TextArea::textChanged);
    // Another row with the same text: the current entry changes, so a load does run, but the memo
    // must see no change signal and keep its selection and scroll position.
    Choose(List(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(view(), before);

    Memo()->insert("edit ");
    // A click on the entry already selected loads nothing, so the edit stays.
    const QRect row = List()->visualRect(List()->model()->index(1, 0));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(Memo()->text().contains("edit "));

    Choose(List(), 0); // an edited text is no longer equal: it is replaced, shown from its start
    EXPECT_EQ(program->Form1.MemoText(), cheat);
    EXPECT_EQ(Memo()->SendScintilla(TextArea::SCI_GETFIRSTVISIBLELINE), 0);
    EXPECT_EQ(Memo()->SendScintilla(TextArea::SCI_GETXOFFSET), 0);
    EXPECT_FALSE(Memo()->isUndoAvailable()); // a loaded text is no edit to undo
}

TEST_F(MainWindowTest, EveryByteButNulRoundTripsThroughTheMemo) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes.push_back(static_cast<char>(b));
        }
        // Adds a break after the values 40, 80 and so on up to 240, so the bytes are spread over
        // several lines.
        if (b % 40 == 0) {
            bytes += "\r\n";
        }
    }
    // The length of 7 is given because a string built from the bare literal would stop at its
    // leading NUL and come out empty.
    WriteFile("Cheats/PC/Ashen.vrl", bytes + std::string("\0hidden", 7));
    Start();
    Choose(List(), RowOf("Ashen"));
    EXPECT_EQ(program->Form1.MemoText(), bytes); // the NUL and what follows are not shown
    Memo()->selectAll();
    // In Windows-1252 the no-break space is byte 0xA0 and the euro sign is 0x80, so the two
    // characters become one byte each and the LF becomes CR LF.
    Memo()->replaceSelectedText(QString::fromUtf8("\u00a0\u20ac\n")); // a lone LF, as a drop may bring
    EXPECT_EQ(program->Form1.MemoText(), "\xA0\x80\r\n");
}

TEST_F(MainWindowTest, CapacitiesFailWithTheirMessages) {
    WriteFile("Cheats/PC/zephyr.vrl", std::string(200, 'x'));
    // Only what comes before a NUL is shown, so only that counts.
    WriteFile("Cheats/PC/Ashen.vrl", std::string(100, 'a') + '\0' + std::string(200, 'z'));
    TForm1::Options options;
    // The limit itself is still allowed: Ashen shows exactly 100 characters and loads, while the
    // 200 of zephyr are refused.
    options.memo_capacity = 100;
    options.list_capacity = 3;
    Start(options);
    // Five lines meet a limit of three, yet there is one message, so filling stops at the first
    // line that does not fit. The entries kept are zephyr, Ashen and the empty line, shown sorted.
    EXPECT_EQ(boxes.Texts(), QStringList{"Unable to insert a line."});
    EXPECT_EQ(Rows(List()), (QStringList{"", "Ashen", "zephyr"})); // the first three of the file
    Choose(List(), RowOf("Ashen"));
    EXPECT_EQ(boxes.shown.size(), 1u);
    Choose(List(), RowOf("zephyr"));
    EXPECT_EQ(boxes.Texts().back(), "Text exceeds memo capacity.");
    // The refused text leaves the previous one in place, here the part of Ashen before its NUL.
    EXPECT_EQ(program->Form1.MemoText(), std::string(100, 'a'));
}

// The address space taken now, from /proc/self/statm.
std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first field of statm is the total size of the address space, counted in pages.
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(MainWindowTest, AnAllocationThatFailsShowsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator aborts instead of failing an allocation";
#endif
    // 48 MiB of text against 16 MiB of spare address space below, so loading it has to fail in an
    // allocation.
    WriteFile("Cheats/PC/zephyr.vrl", std::string(std::size_t{48} << 20, 'x')); // within every bound
    Start();
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old_limit), 0);
    // Only the soft limit is lowered. The hard limit stays, which is what allows the process to
    // raise the soft one again afterwards.
    rlimit low = old_limit;
    low.rlim_cur = AddressSpaceInUse() + (std::size_t{16} << 20); // room for the box, not the text
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &low), 0);
    // The old limit is restored straight after this call and before any check, since the checks
    // allocate memory too.
    Choose(List(), RowOf("zephyr"));
    ::setrlimit(RLIMIT_AS, &old_limit);
    EXPECT_EQ(boxes.Texts(), QStringList{"Out of memory."});
}

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutSays) {
    Start();
    const std::tuple<const char*, QRect> cases[] = {
        {"Memo1", {168, 32, 545, 369}},     {"Edit1", {8, 8, 153, 21}},
        {"ListBox1", {8, 32, 153, 369}},    {"Image1", {224, 56, 409, 305}},
        {"RadioButton3", {256, 8, 57, 17}}, {"RadioButton6", {416, 8, 41, 17}},
    };
    for (const auto& [name, rect] : cases) {
        EXPECT_EQ(Find<QWidget>(&program->Form1, name)->geometry(), rect) << name;
    }
    EXPECT_EQ(program->Form1.frameGeometry().size(), QSize(725, 459));
    EXPECT_EQ(List()->sizeHintForRow(0), 13);
    EXPECT_EQ(QFontInfo(program->Form1.font()).family(), "Liberation Sans");

    // Controls never move with the window; a smaller window scrolls.
    program->Form1.resize(300, 200);
    // Lets the pending resize and layout events run before the geometry is read.
    QTest::qWait(0);
    // The memo reaches to 713 across and 401 down (168 + 545 and 32 + 369), beyond a window of 300
    // by 200, so both scroll bars are needed.
    EXPECT_EQ(Memo()->geometry(), QRect(168, 32, 545, 369));
    auto* area = Find<QScrollArea>(&program->Form1, "ClientScrollArea");
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, ALargerWindowFontScalesTheLayout) {
    QFont big = WindowFont();
    big.setPointSize(16);
    TForm1::Options options;
    options.window_font = big;
    Start(options);
    // The window font's face at 8 points is the tables' 13-pixel text.
    const double factor = double(QFontMetrics(big).height()) / QFontMetrics(WindowFont()).height();
    ASSERT_GT(factor, 1.5);
    // Position and size are scaled and rounded one by one. With a factor of 2 the memo would be at
    // 336, 64 and measure 1090 by 738.
    EXPECT_EQ(Memo()->geometry(),
              QRect(qRound(168 * factor), qRound(32 * factor), qRound(545 * factor), qRound(369 * factor)));
    EXPECT_EQ(List()->sizeHintForRow(0), qRound(13 * factor));
    EXPECT_EQ(program->Form1.frameGeometry().size(), QSize(725, 459)); // the outer size stays
    auto* area = Find<QScrollArea>(&program->Form1, "ClientScrollArea");
    EXPECT_TRUE(area->verticalScrollBar()->isVisible()); // grown past the client area
    const QFont label = Find<QLabel>(&program->Form1, "Label1")->font();
    // The label's 22-point font is scaled without rounding, hence the comparison of fractional
    // sizes.
    EXPECT_NEAR(label.pointSizeF(), 22 * factor, 0.01);
}

TEST_F(MainWindowTest, MenuHasItsItemsAndAccessKeys) {
    Start();
    QStringList texts;
    for (QAction* action : program->Form1.menuBar()->actions()) {
        texts << action->text();
    }
    EXPECT_EQ(texts, (QStringList{"&File", "&About"}));
    texts.clear();
    for (QAction* action : program->Form1.menuBar()->actions()[0]->menu()->actions()) {
        // A separator has no text of its own, so a dash marks its place in the list.
        texts << (action->isSeparator() ? "-" : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(texts, (QStringList{"&Add Cheat", "&Print to File", "P&rint Cheat", "-", "&Exit"}));
}

TEST_F(MainWindowTest, ExitEndsTheMessageLoop) {
    Start();
    // A zero timer fires only once the event loop runs, so Exit is triggered from inside exec()
    // and not before it.
    QTimer::singleShot(0, &program->Form1, [this] { Find<QAction>(&program->Form1, "Exit1")->trigger(); });
    QTimer watchdog; // a message loop that Exit failed to end fails the test instead of hanging
    watchdog.setSingleShot(true);
    bool timed_out = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timed_out = true;
        // Exit code 1 sets a timed-out loop apart from a normal end, which returns 0.
        QCoreApplication::exit(1);
    });
    watchdog.start(10'000);
    EXPECT_EQ(QApplication::exec(), 0); // the hidden dialogs do not keep the program alive
    EXPECT_FALSE(timed_out);
    EXPECT_FALSE(program->Form1.isVisible());
}

TEST_F(MainWindowTest, TabVisitsTheControlsInTheirOrderAndOnlyTheSelectedRadioButton) {
    Start();
    Choose(List(), RowOf("Ashen")); // Memo1 shown, so it is a stop too
    Radio(3)->click();
    program->Form1.activateWindow();
    // Without an active window there is no focus widget, and the loop below would use a null
    // pointer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Form1));
    Edit()->setFocus();
    QStringList visited;
    // There are four stops, so six steps also show that Tab wraps from the memo to the edit box.
    // Each name is noted before the key is pressed, which puts the starting control first.
    for (int i = 0; i < 6; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (QStringList{"Edit1", "ListBox1", "RadioButton3", "Memo1", "Edit1", "ListBox1"}));
}
} // namespace
} // namespace vantorel
