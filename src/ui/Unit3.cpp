// SPDX-License-Identifier: GPL-3.0-or-later
// Unit3: the Add Cheats dialog, Form3 — a game name, a machine type and the cheat body.
#include "Unit3.h"

#include "application.h"
#include "cheat_file.h"
#include "display_text.h"
#include "keyboard_rules.h"
#include "machine_type_buttons.h"
#include "text_area.h"
#include "window_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Layout in client pixels at a 13-pixel window font.
constexpr QSize kOuterSize{696, 480};
constexpr QPoint kFirstPosition{192, 112};
constexpr QSize kClientSize{688, 448}; // the farthest right and bottom edges of the controls
constexpr Place kLabel1{8, 16, 59, 13};
constexpr Place kLabel2{200, 16, 71, 13};
constexpr Place kEdit1{72, 13, 121, 21};
constexpr Place kMemo1{-1, 39, 689, 409};
constexpr Place kButton1{608, 8, 75, 25};
constexpr Place kButton2{528, 8, 75, 25};
// Each radio button covers the right edge of the one to its left.
constexpr std::array<Place, 6> kRadioButtons = {{
    {272, 16, 41, 17}, // PC
    {312, 16, 49, 17}, // N64
    {352, 16, 57, 17}, // PSX2
    {400, 16, 49, 17}, // PSX
    {440, 16, 41, 17}, // DC
    {480, 16, 41, 17}, // GB
}};

} // namespace

TForm3::TForm3(QWidget* parent, const std::optional<QFont>& window_font) : QDialog(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Add Cheats"));
    setFont(window_font.value_or(WindowFont()));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button)); // button face
    setPalette(palette);

    const LayoutScale scale(font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* client = AddScrollingClient(this, scale(kClientSize));
    layout->addWidget(client->parentWidget()->parentWidget());

    Label1 = new QLabel(QStringLiteral("Game Name"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Machine Type:"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The table's widths were measured for another face: each label's width follows its text.
    for (const auto& [label, place] : {std::pair{Label1, kLabel1}, std::pair{Label2, kLabel2}}) {
        label->setGeometry(scale(place));
        label->resize(label->sizeHint().width(), label->height());
    }

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(scale(kEdit1));

    radio_buttons_ = MakeMachineTypeButtons(client, {scale(kRadioButtons[0]), scale(kRadioButtons[1]),
                                                     scale(kRadioButtons[2]), scale(kRadioButtons[3]),
                                                     scale(kRadioButtons[4]), scale(kRadioButtons[5])});

    memo1 = new TextArea(client);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setGeometry(scale(kMemo1));

    // Neither button is a default: Enter in memo1 starts a new line, nothing else.
    Button1 = new QPushButton(QStringLiteral("Add Cheat"), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Close"), client);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    Button1->setGeometry(scale(kButton1));
    Button2->setGeometry(scale(kButton2));
    PressOnEnter({Button1, Button2});
    KeepAltFromTyping({Edit1, memo1});
    // What a screen reader calls each control; the buttons are read by their captions.
    Edit1->setAccessibleName(QStringLiteral("Game name"));
    memo1->setAccessibleName(QStringLiteral("Cheat text"));
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });

    // Tab order: Edit1, RadioButton1, RadioButton2, memo1, Button1, RadioButton3, RadioButton4,
    // Button2, RadioButton5, RadioButton6.
    const std::array<QWidget*, 10> tab_order = {
        Edit1,   radio_buttons_[0], radio_buttons_[1], memo1, Button1, radio_buttons_[2], radio_buttons_[3],
        Button2, radio_buttons_[4], radio_buttons_[5]};
    for (std::size_t i = 0; i + 1 < tab_order.size(); ++i) {
        setTabOrder(tab_order[i], tab_order[i + 1]);
    }

    KeepOuterSize(this, kOuterSize);
    move(kFirstPosition);
    FitOnScreenWhenFirstShown(this);
    Edit1->setFocus();
}

void TForm3::Button1Click() {
    const std::string name = ToCp1252Bytes(Edit1->text());
    const std::string body = memo1->Bytes();
    SaveNewCheat(SelectedMachineType(radio_buttons_), name, body);
    memo1->SetBytes({}); // emptied, with no undo back to the added text
    Edit1->clear();
}

void TForm3::Button2Click() {
    close();
}

// Each showing starts in the control that had the focus when the dialog was last closed.
void TForm3::hideEvent(QHideEvent* event) {
    focus_when_closed_ = focusWidget();
    QDialog::hideEvent(event);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (focus_when_closed_) {
        focus_when_closed_->setFocus();
    }
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does nothing: only Close or the window's close command end it
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vantorel
