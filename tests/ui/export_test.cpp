// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_export.h"
#include "program.h"
#include "temp_collection.h"
#include "text_area.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace vantorel {
namespace {

using test_support::ErrorBoxes;
using test_support::Find;
using test_support::ReadFile;
using test_support::TempCollection;
using test_support::WriteFile;

const std::string kFooter(SourceFooter);

// What the save dialog showed when it opened, and the name the "user" then typed.
const QString kOffered = QStringLiteral("<Enter on the offered name>");
// Export fills in everything but `typed` while the dialog is open, so the shown fields stay empty
// if no dialog appears.
struct SaveAnswer {
    QString typed; // empty: cancel; kOffered: accept what the dialog offers
    QString shown_name;
    QString shown_folder;
    QString title;
};

class ExportTest : public ::testing::Test {
protected:
    ExportTest() { program.Form1.show(); }

    // Runs as the initializer of `prepared`, so the files exist before `program` is built. Ashen's
    // cheat ends with a line break and Bare's does not, which gives the tests both cases of the
    // footer rule.
    static bool Prepare(const QString& out) {
        WriteFile("pclist.txt", "Ashen\r\nBare\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", "Ashen\r\n\r\nInfinite lives\r\n");
        WriteFile("Cheats/PC/Bare.vrl", "Bare");
        return std::filesystem::create_directory(out.toStdString());
    }

    TextArea* Memo() { return Find<TextArea>(&program.Form1, "Memo1"); }
    // Making the entry current is what loads the cheat. The match is exact and stops at one hit,
    // so the assertion catches a missing name but not a duplicate. A failed assertion leaves only
    // this helper; the calling test goes on.
    void Choose(const char* name) {
        auto* list = Find<QListView>(&program.Form1, "ListBox1");
        const auto found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentIndex(found.front());
    }

    // Runs "Print to File", answering its save dialog with `typed` (cancel when empty).
    SaveAnswer Export(const QString& typed) {
        SaveAnswer answer{typed, {}, {}, {}};
        // The handler has to be set before the action is triggered, because the dialog is answered
        // from inside that call. It writes to the local `answer` by reference, so it must have run
        // before Export returns.
        dialogs::SetNextAnswer([&answer](QDialog& dialog) {
            // A cast to a reference throws std::bad_cast if some other kind of dialog opens, so a
            // wrong dialog fails the test instead of being answered.
            auto& save = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(save.nameFilters(), QStringList{"Cheat File (*.cht)"});
            // fileNameEdit is the object name inside Qt's own widget dialog; a native dialog has
            // no such child. The name, folder and title are read before selectFile() below can
            // change them.
            answer.shown_name = save.findChild<QLineEdit*>("fileNameEdit")->text();
            answer.shown_folder = save.directory().absolutePath();
            answer.title = save.windowTitle();
            if (answer.typed.isEmpty()) {
                save.reject();
            } else {
                // For kOffered the name field is left alone, so accepting it proves that the
                // offered name and folder are usable as they stand.
                if (answer.typed != kOffered) {
                    save.selectFile(answer.typed);
                }
                dialog.accept(); // QFileDialog's own accept, as Enter would
            }
        });
        Find<QAction>(&program.Form1, "PrinttoFile1")->trigger();
        return answer;
    }

    // The order of these members matters, since they are built from top to bottom: the collection,
    // the path inside it, the files, the error recorder and last the program, which may already
    // report errors while it starts. Destruction runs the other way, so the program goes first.
    TempCollection collection;
    const QString out = QDir(QString::fromStdString(collection.root())).filePath("out");
    const bool prepared = Prepare(out); // before the windows read the list
    ErrorBoxes boxes;
    Program program;
};

// The rule adds a line break, the footer and another break, whatever the text ends with. Ashen's
// text already ends in a break, so an empty line appears before the footer; Bare's last line is
// merely ended.
TEST_F(ExportTest, WritesTheShownTextWithTheSourceLineByTheAppendRule) {
    const std::pair<const char*, std::string> cases[] = {
        {"Ashen", "Ashen\r\n\r\nInfinite lives\r\n\r\n" + kFooter + "\r\n"}, // ends with a break
        {"Bare", "Bare\r\n" + kFooter + "\r\n"},                             // does not
    };
    for (const auto& [game, bytes] : cases) {
        Choose(game);
        Export(out + "/" + game + ".cht");
        EXPECT_EQ(ReadFile((out + "/" + game + ".cht").toStdString()), bytes) << game;
        // The footer goes into the memo as well as the file, so both hold the same bytes after an
        // export.
        EXPECT_EQ(program.Form1.MemoText(), bytes);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(ReadFile("Cheats/PC/Ashen.vrl"), "Ashen\r\n\r\nInfinite lives\r\n"); // the cheat file stays
}

// With no game chosen the text is empty, so the append rule gives a break, the footer and a break.
// This is also the first showing of the dialog, which has no earlier path to offer and starts in
// the home folder.
TEST_F(ExportTest, WithNoGameShownWritesTheFooterAloneAndMemoStaysHidden) {
    const SaveAnswer first = Export(out + "/empty");
    EXPECT_TRUE(first.shown_name.isEmpty());
    EXPECT_EQ(first.shown_folder, QDir::homePath());
    // This dialog is never shown. It supplies the default title to compare with, so the test does
    // not depend on Qt's wording or language.
    QFileDialog plain;
    plain.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(first.title, plain.windowTitle());                                        // Qt's own title
    EXPECT_EQ(ReadFile((out + "/empty.cht").toStdString()), "\r\n" + kFooter + "\r\n"); // suffix added
    EXPECT_FALSE(Memo()->isVisible());

    // The export above left the footer in the hidden memo. Loading a game must replace it, not add
    // to it.
    Choose("Bare"); // choosing a game replaces the hidden text
    EXPECT_EQ(program.Form1.MemoText(), "Bare");
}

TEST_F(ExportTest, CancelChangesNothingAndTheNextShowingStartsFromTheLastPath) {
    Choose("Bare");
    Export(out + "/first.cht");
    // The footer is appended only once the dialog is accepted, so a cancelled export leaves the
    // single footer of the first one.
    const SaveAnswer cancelled = Export("");
    EXPECT_EQ(cancelled.shown_name, "first.cht");
    EXPECT_EQ(cancelled.shown_folder, out);
    EXPECT_EQ(program.Form1.MemoText(), "Bare\r\n" + kFooter + "\r\n"); // no second footer

    const SaveAnswer again = Export(kOffered);
    EXPECT_EQ(again.shown_name, "first.cht");
    // The second export starts from a memo that already ends with footer and break, so the rule
    // adds an empty line and a second footer: "Bare", footer, empty line, footer.
    const std::string twice = "Bare\r\n" + kFooter + "\r\n\r\n" + kFooter + "\r\n";
    EXPECT_EQ(ReadFile((out + "/first.cht").toStdString()), twice);
    EXPECT_TRUE(boxes.shown.empty()); // replaced without a question
}

// Qt's file dialog read each listed file to tell its type, and a file such as /proc/kmsg then
// hangs it. The folder here holds plain files; inotify reports each time one of them is opened.
TEST_F(ExportTest, TheSaveDialogListsAFolderWithoutOpeningItsFiles) {
    const QString listed = out + "/listed";
    ASSERT_TRUE(QDir().mkdir(listed));
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("cheat %1.cht").arg(i);
        WriteFile((listed + "/" + names.back()).toStdString(), "Game\r\n\r\ncode 12\r\n");
    }
    // Non-blocking, so the read loop below ends when no events are left instead of waiting for
    // more. The watch starts after the files are written, because writing them opens them too.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, listed.toLocal8Bit().constData(), IN_OPEN), 0);

    int types_shown = 0;
    dialogs::SetNextAnswer([&](QDialog& dialog) {
        auto& save = dynamic_cast<QFileDialog&>(dialog);
        // The dialog would otherwise list the folder it opened with, which is not the one being
        // watched.
        save.setDirectory(listed);
        save.show();
        auto* model = save.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Wait until the dialog has every file's icon and type, as its list shows them.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QModelIndex folder = model->index(listed);
            // The model fills in from the background, so rows, types and icons may arrive over
            // several polls. The count starts again at each poll so that no file is counted twice.
            types_shown = 0;
            for (int row = 0; row < model->rowCount(folder); ++row) {
                const QModelIndex name = model->index(row, 0, folder);
                if (!model->type(name).isEmpty() && !model->fileIcon(name).isNull()) {
                    ++types_shown;
                }
            }
            return types_shown == names.size();
        })) << types_shown
            << " of " << names.size() << " files listed with a type and an icon";
        // Gives a late opening of a file time to reach the watch before the dialog closes.
        QTest::qWait(200);
        save.reject();
    });
    Find<QAction>(&program.Form1, "PrinttoFile1")->trigger();

    QStringList opened;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event without a name concerns the watched folder itself, which the dialog must
            // open to list it. Only named entries that are not folders count.
            if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                opened << QString::fromLocal8Bit(event->name);
            }
            // `len` is the size of the name field with its padding, so header plus `len` leads to
            // the next event. For "cheat 3.cht" the 11 characters and a NUL are padded to 16,
            // which with the 16-byte header makes a step of 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_TRUE(opened.isEmpty()) << "opened: " << opened.join(", ").toStdString();
}

TEST_F(ExportTest, ExportingElsewhereLeavesTheWorkingFolderAlone) {
    const QString before = QDir::currentPath();
    Export(out + "/elsewhere.cht");
    EXPECT_EQ(QDir::currentPath(), before);
    // Switching the type away and back makes the program read its lists again, and choosing Ashen
    // reads a cheat file. Both would fail if the save dialog had moved the working folder.
    Find<QRadioButton>(&program.Form1, "RadioButton2")->click();
    Find<QRadioButton>(&program.Form1, "RadioButton1")->click();
    Choose("Ashen");
    EXPECT_EQ(program.Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExportTest, FailuresComeAfterTheSourceLineIsAppended) {
    Choose("Bare");
    WriteFile((out + "/old.cht").toStdString(), "old");
    // The text with its footer is longer than 20 bytes, so the write fails partway. The old file
    // must keep its contents, although the memo already has the footer.
    test_support::RunWithFileSizeLimit(20, [&] { Export(out + "/old.cht"); }); // as on a full disk
    ASSERT_EQ(boxes.Texts(), QStringList{"Stream write error."});
    EXPECT_EQ(program.Form1.MemoText(), "Bare\r\n" + kFooter + "\r\n");
    EXPECT_EQ(ReadFile((out + "/old.cht").toStdString()), "old");

    // Omega has no place in Windows-1252. It lands after the memo's final break, so the next
    // export ends that line and adds a second footer before the conversion fails, and no file is
    // left behind.
    Memo()->append(QString::fromUtf8("\u03a9"));
    Export(out + "/omega.cht");
    EXPECT_EQ(boxes.Texts().back(),
              QString::fromUtf8("Character \"\u03a9\" cannot be stored in a cheat file."));
    EXPECT_TRUE(Memo()->text().endsWith(QString::fromUtf8("\u03a9\r\n") +
                                        QString::fromLatin1(kFooter.c_str()) + "\r\n"));
    EXPECT_FALSE(test_support::Exists((out + "/omega.cht").toStdString()));
}

// CR and LF are left out of the run because a lone one would be turned into a CR LF pair. The text
// ends with byte 0xA0, a no-break space, which must not be trimmed or become a plain space.
TEST_F(ExportTest, EveryNonNulByteComesBackAsItWasShown) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') {
            bytes.push_back(static_cast<char>(b));
        }
    }
    bytes += "\r\nnext line\xA0";
    WriteFile("Cheats/PC/Bare.vrl", bytes);
    Choose("Bare");
    Export(out + "/all.cht");
    EXPECT_EQ(ReadFile((out + "/all.cht").toStdString()), AppendSourceFooter(bytes));
}

} // namespace
} // namespace vantorel
