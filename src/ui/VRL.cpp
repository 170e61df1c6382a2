// SPDX-License-Identifier: GPL-3.0-or-later
// VRL: the main window, Form1 — machine types, the sorted game list and the shown cheat.
#include "VRL.h"

#include "Unit2.h"
#include "Unit3.h"
#include "application.h"
#include "cheat_export.h"
#include "cheat_file.h"
#include "cheat_printer.h"
#include "dialogs.h"
#include "display_text.h"
#include "errors.h"
#include "file_dialog_icons.h"
#include "game_list.h"
#include "game_list_model.h"
#include "game_list_view.h"
#include "keyboard_rules.h"
#include "machine_type_buttons.h"
#include "menu_access_keys.h"
#include "print_dialog.h"
#include "print_progress.h"
#include "text_area.h"
#include "window_layout.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>

namespace vantorel {

namespace {

// Layout in client pixels at a 13-pixel window font.
constexpr QSize kOuterSize{725, 459};
// The farthest right and bottom edges of the controls, both set by kMemo1: 168 + 545 = 713 and 32
// + 369 = 401. Moving or growing a control past them means changing this too.
constexpr QSize kClientSize{713, 401};
constexpr Place kLabel1{464, 0, 247, 34};
// Lies wholly inside kMemo1 (224 to 633 across, 56 to 361 down), so the logo shows only while
// Memo1 is hidden.
constexpr Place kImage1{224, 56, 409, 305};
constexpr Place kMemo1{168, 32, 545, 369};
constexpr Place kEdit1{8, 8, 153, 21};
constexpr Place kListBox1{8, 32, 153, 369};
// The index ties the tables together: entry i places radio_buttons_[i], whose handler is
// handlers[i] in BuildControls. Reorder one and the others must follow.
constexpr std::array<Place, 6> kRadioButtons = {{
    {168, 8, 41, 17}, // PC
    {208, 8, 41, 17}, // N64
    {256, 8, 57, 17}, // PSX2
    {312, 8, 49, 17}, // PSX
    {368, 8, 41, 17}, // DC
    {416, 8, 41, 17}, // GB
}};
constexpr int kListRowHeight = 13;

const QColor kRadioColour = Qt::yellow;
const QColor kLabelColour = Qt::red;

// Works on a copy of the widget's palette and changes one role in it, so the other colours stay as
// they were.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// The order matters: the font is set before BuildControls, which scales every place by it, and
// FormCreate comes last because it fills the model and scrolls the list that BuildControls makes.
TForm1::TForm1(const QImage& logo, const Options& options) : options_(options) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vantorel - Lanterfold Edition"));
    setFont(options_.window_font.value_or(WindowFont()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    BuildMenu();
    BuildControls(logo);

    KeepOuterSize(this, kOuterSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->geometry().size();
        // Centres the window on the whole primary screen: at 1920 x 1080 it goes to (597, 310). On
        // a screen smaller than the window the difference is negative, and max keeps the top-left
        // corner at 0.
        move(std::max(0, (available.width() - kOuterSize.width()) / 2),
             std::max(0, (available.height() - kOuterSize.height()) / 2));
    }
    FitOnScreenWhenFirstShown(this);
    Edit1->setFocus();

    Guarded([this] { FormCreate(); });
}

// Defaulted here, where NameOnlyIconProvider and QPrinter are complete types, as a unique_ptr
// needs in order to delete what it holds.
TForm1::~TForm1() = default;

// Stores the pointers and sets no parent. The constructor does not take the dialogs, so
// AddCheat1Click and About1Click test for null and do nothing until this has run.
void TForm1::SetDialogs(TForm3* add_cheats, TForm2* about) {
    add_cheats_ = add_cheats;
    about_ = about;
}

void TForm1::BuildMenu() {
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The bar keeps the desktop's colours rather than the window's black: every role is
    // marked as set, or the bar would inherit the window's palette again.
    QPalette desktop = QApplication::palette();
    desktop.setResolveMask(~QPalette::ResolveMask{0});
    MainMenu->setPalette(desktop);
    MainMenu->setAutoFillBackground(true);
    MainMenu->setFont(QApplication::font());

    const QStringList bar = WithAccessKeys({QStringLiteral("File"), QStringLiteral("About")});
    File1 = MainMenu->addMenu(bar[0]);
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setObjectName(QStringLiteral("File1"));

    // The separator is passed along with the captions and keeps its place in the result, so
    // items[3] goes unused and Exit is items[4].
    const QStringList items =
        WithAccessKeys({QStringLiteral("Add Cheat"), QStringLiteral("Print to File"),
                        QStringLiteral("Print Cheat"), QStringLiteral("-"), QStringLiteral("Exit")});
    // Each command runs its handler inside Guarded, so an exception such as the CheatError of
    // PrintCheat1Click is raised there and not directly in Qt's signal code.
    AddCheat1 = File1->addAction(items[0], this, [this] { Guarded([this] { AddCheat1Click(); }); });
    PrinttoFile1 = File1->addAction(items[1], this, [this] { Guarded([this] { PrinttoFile1Click(); }); });
    PrintCheat1 = File1->addAction(items[2], this, [this] { Guarded([this] { PrintCheat1Click(); }); });
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(items[4], this, [this] { Guarded([this] { Exit1Click(); }); });
    // An action placed on the bar itself, with no menu under it: choosing it opens the About box
    // at once.
    About1 = MainMenu->addAction(bar[1], this, [this] { Guarded([this] { About1Click(); }); });

    AddCheat1->setObjectName(QStringLiteral("AddCheat1"));
    PrinttoFile1->setObjectName(QStringLiteral("PrinttoFile1"));
    PrintCheat1->setObjectName(QStringLiteral("PrintCheat1"));
    N1->setObjectName(QStringLiteral("N1"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    About1->setObjectName(QStringLiteral("About1"));
}

// Siblings made later are stacked above earlier ones. Memo1 must therefore be created after
// Image1, or the logo would cover the cheat text.
void TForm1::BuildControls(const QImage& logo) {
    const LayoutScale scale(font());
    QWidget* client = AddScrollingClient(this, scale(kClientSize));
    setCentralWidget(client->parentWidget()->parentWidget()); // the scroll area

    Label1 = new QLabel(QStringLiteral("...:Vantorel"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(scale.OwnFont(QStringLiteral("Arial"), 22, true, true));
    SetTextColour(Label1, kLabelColour);
    Label1->setGeometry(scale(kLabel1));
    Label1->resize(Label1->sizeHint().width(), Label1->height()); // the width follows the text

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop); // natural size, neither stretched nor centred
    Image1->setPixmap(QPixmap::fromImage(logo));
    Image1->setGeometry(scale(kImage1));

    Memo1 = new TextArea(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(scale(kMemo1));
    // The logo stays in view until the first game is chosen. ListBox1Click then shows Memo1, and
    // no handler hides it again.
    Memo1->hide();

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(scale(kEdit1));

    list_model_ = new GameListModel(scale(kListRowHeight), this);
    ListBox1 = new GameListView(client);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Lets the view measure one row and use that size for the rest, so a long list lays out
    // quickly. It holds only while the rows share one height.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setModel(list_model_);
    ListBox1->setGeometry(scale(kListBox1));
    // Must follow setModel, which gives the view a new selection model; a connection to the
    // earlier one would never fire. The signal also comes for selections made by keyboard and for
    // a selection being cleared.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { ListBox1Click(); }); });

    // A bold copy of the window's font; the window's own font, which other controls inherit, is
    // left alone.
    const QFont radio_font = [this] {
        QFont f = font();
        f.setBold(true);
        return f;
    }();
    radio_buttons_ = MakeMachineTypeButtons(client, {scale(kRadioButtons[0]), scale(kRadioButtons[1]),
                                                     scale(kRadioButtons[2]), scale(kRadioButtons[3]),
                                                     scale(kRadioButtons[4]), scale(kRadioButtons[5])});
    for (QRadioButton* radio : radio_buttons_) {
        radio->setFont(radio_font);
        SetTextColour(radio, kRadioColour);
    }
    const std::array<void (TForm1::*)(), 6> handlers = {
        &TForm1::RadioButton1Click, &TForm1::RadioButton2Click, &TForm1::RadioButton3Click,
        &TForm1::RadioButton4Click, &TForm1::RadioButton5Click, &TForm1::RadioButton6Click,
    };
    // A change of choice toggles two buttons, one off and one on, and the test of `checked` lets
    // only the second load a list. Whatever was checked before these connections loads nothing, so
    // FormCreate fills the first list.
    for (std::size_t i = 0; i < radio_buttons_.size(); ++i) {
        // Reacting to "became checked", not to clicks: choosing the selected one does nothing.
        connect(radio_buttons_[i], &QRadioButton::toggled, this, [this, handler = handlers[i]](bool checked) {
            if (checked) {
                Guarded([this, handler] { (this->*handler)(); });
            }
        });
    }

    KeepAltFromTyping({Edit1, Memo1});
    // What a screen reader calls each control.
    Edit1->setAccessibleName(QStringLiteral("Game name"));
    ListBox1->setAccessibleName(QStringLiteral("Games"));
    Memo1->setAccessibleName(QStringLiteral("Cheat text"));
    Image1->setAccessibleName(QStringLiteral("Vantorel logo"));

    // Tab order: Memo1, Edit1, RadioButton1, RadioButton2, ListBox1, RadioButton3 to 6.
    const std::array<QWidget*, 10> tab_order = {Memo1,
                                                Edit1,
                                                radio_buttons_[0],
                                                radio_buttons_[1],
                                                ListBox1,
                                                radio_buttons_[2],
                                                radio_buttons_[3],
                                                radio_buttons_[4],
                                                radio_buttons_[5],
                                                Memo1};
    // Memo1 stands at both ends of the table: ten entries make nine calls, and the last puts Memo1
    // after radio_buttons_[5], closing the ring.
    for (std::size_t i = 0; i + 1 < tab_order.size(); ++i) {
        setTabOrder(tab_order[i], tab_order[i + 1]);
    }
}

std::string TForm1::MemoText() const {
    return Memo1->Bytes();
}

// The size is tested before Memo1 is touched, so a refused text leaves the old one in place. With
// a capacity of 10, "abc", a NUL and 20 more bytes count as 3 and pass. Without a NUL, find gives
// npos and the whole text counts; exactly 10 bytes pass, 11 throw.
void TForm1::SetMemoText(const std::string& text) {
    // A NUL ends a shown text: only what comes before it counts against the capacity.
    if (std::string_view(text).substr(0, text.find('\0')).size() > options_.memo_capacity) {
        throw CheatError("Text exceeds memo capacity");
    }
    Memo1->SetBytes(text); // an equal text keeps scroll position and selection
}

void TForm1::ShowList(TMachineType type) {
    // Loaded before anything on screen changes: if this throws, the old list and its scroll
    // position remain.
    ShownGameList list = LoadGameList(type, options_.list_capacity);
    // A newly filled list starts at its top, as a list box does, even when it is cut short.
    const auto to_top = qScopeGuard([this] { ListBox1->scrollToTop(); });
    // The guard above scrolls when the function is left, so after the new rows are in, and also
    // when Replace throws.
    list_model_->Replace(std::move(list));
}

void TForm1::FormCreate() {
    ShowList(TMachineType::PC);
}

void TForm1::RadioButton1Click() {
    ShowList(TMachineType::PC);
}
void TForm1::RadioButton2Click() {
    ShowList(TMachineType::N64);
}
// PSX2 comes before PSX here, as in kRadioButtons.
void TForm1::RadioButton3Click() {
    ShowList(TMachineType::PSX2);
}
void TForm1::RadioButton4Click() {
    ShowList(TMachineType::PSX);
}
void TForm1::RadioButton5Click() {
    ShowList(TMachineType::DC);
}
void TForm1::RadioButton6Click() {
    ShowList(TMachineType::GB);
}

// Carries the chosen row to the screen: the entry's bytes become the text of Edit1, and that name
// with the checked machine type finds the cheat for Memo1.
void TForm1::ListBox1Click() {
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return; // the selection was cleared by a new list, not chosen
    }
    Memo1->show();
    Edit1->setText(FromCp1252Bytes(list_model_->Entry(selected.front().row())));
    Edit1->setCursorPosition(0); // a long name shows its start
    // The type comes from the buttons, not from the list, which works because checking a button is
    // also what replaces the list.
    SetMemoText(LoadCheatText(SelectedMachineType(radio_buttons_), ToCp1252Bytes(Edit1->text())));
}

void TForm1::AddCheat1Click() {
    if (add_cheats_ != nullptr) {
        // The same dialog object is shown each time, so text typed but not added is still there at
        // the next opening.
        add_cheats_->exec();
    }
}

// Adds the source line to Memo1 by the append rule, at its end: the text is not set again, and
// a hidden Memo1 stays hidden. The rule looks only at the text's last two bytes.
void TForm1::AppendSourceLine() {
    const std::string end = Memo1->EndBytes();
    // The rule returns the tail it was given with the footer after it; cutting off the first
    // end.size() bytes leaves just the new part, so the tail is not doubled.
    Memo1->AppendBytes(AppendSourceFooter(end).substr(end.size()));
}

void TForm1::PrinttoFile1Click() {
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    // The icon provider set below takes effect only in Qt's own dialog.
    SaveDialog1.setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1.setOption(QFileDialog::DontConfirmOverwrite);
    // Made at the first use and kept in a member, because QFileDialog does not take ownership of
    // its provider, which has to outlive the dialog.
    if (!SaveDialog1_icons_) {
        SaveDialog1_icons_ = std::make_unique<NameOnlyIconProvider>();
    }
    SaveDialog1.setIconProvider(SaveDialog1_icons_.get()); // it never opens the files it lists
    SaveDialog1.setNameFilter(QStringLiteral("Cheat File (*.cht)"));
    // A name typed without a suffix gets this one: "zelda" becomes "zelda.cht".
    SaveDialog1.setDefaultSuffix(QStringLiteral("cht"));
    if (SaveDialog1_last_path_.isEmpty()) {
        SaveDialog1.setDirectory(QDir::homePath());
    } else {
        SaveDialog1.setDirectory(QFileInfo(SaveDialog1_last_path_).absolutePath());
        SaveDialog1.selectFile(SaveDialog1_last_path_);
    }
    if (dialogs::Exec(SaveDialog1) != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = SaveDialog1.selectedFiles().front();
    // Remembered before the export, so the next dialog offers this folder and name even if
    // ExportCheat throws. A cancelled dialog leaves the former path.
    SaveDialog1_last_path_ = path;
    // Added only once a file is chosen, and before MemoText is read, so the exported text includes
    // it.
    AppendSourceLine();
    ExportCheat(MemoText(), path.toStdString());
}

void TForm1::PrintCheat1Click() {
    // Comes before the printer test and the dialog, so the line stays in Memo1 even when nothing
    // is printed, unlike in PrinttoFile1Click.
    AppendSourceLine();
    if (!AnyPrinterInstalled()) {
        throw CheatError("There is no default printer currently selected");
    }
    // One printer object serves the whole run of the window, so settings chosen in one print
    // dialog are there in the next.
    if (!PrintDialog1_printer_) {
        PrintDialog1_printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution); // the default printer
    }
    PrintDialog PrintDialog1(PrintDialog1_printer_.get(), this);
    if (dialogs::Exec(PrintDialog1) != QDialog::Accepted) {
        return;
    }
    PrintProgressWindow progress(this); // the print starts now
    // Gets Memo1 itself rather than a copy of its text. The progress window is a local object, so
    // it goes away on return and on an exception alike.
    PrintCheatText(*Memo1, Memo1->font(), *PrintDialog1_printer_, &progress);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::About1Click() {
    if (about_ != nullptr) {
        about_->exec();
    }
}

} // namespace vantorel
