// SPDX-License-Identifier: GPL-3.0-or-later
// Unit2: the About box, Form2 — fixed facts about the collection over the logo.
#include "Unit2.h"

#include "application.h"
#include "window_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <array>

namespace vantorel {

namespace {

constexpr QSize kClientSize{414, 306};
constexpr QPoint kFirstPosition{192, 107};
constexpr Place kImage1{2, 0, 409, 305};

struct LabelRow {
    const char* name;
    Place place; // the size follows the text
    const char* text;
};

// Back to front; the right-hand column reads version, then DC, GB, N64, PC, PSX, PSX2.
constexpr std::array<LabelRow, 10> kLabels = {{
    {"Label1", {296, 8, 110, 14}, "Version........: 4.36.05"},
    {"Label2", {296, 72, 99, 14}, "PC Cheats....: 2464"},
    {"Label3", {8, 264, 168, 14}, "Webpage......: www.vantorel.example"},
    {"Label4", {8, 280, 215, 14}, "E-mail............: cheats@vantorel.example"},
    {"Label7", {296, 56, 94, 14}, "N64 Cheats...: 222"},
    {"Label8", {296, 88, 93, 14}, "PSX Cheats..: 408"},
    {"Label9", {296, 104, 87, 14}, "PSX2 Cheats: 67"},
    {"Label10", {296, 24, 93, 14}, "DC Cheats....: 196"},
    {"Label11", {296, 40, 93, 14}, "GB Cheats....: 248"},
    {"Label12", {152, 192, 175, 14}, "LANTERFOLD EDITION"},
}};

} // namespace

TForm2::TForm2(const QImage& logo, QWidget* parent, const std::optional<QFont>& window_font)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("About..."));
    setFont(window_font.value_or(WindowFont()));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText)); // black as usual
    setPalette(palette);

    const LayoutScale scale(font());
    setFixedSize(scale(kClientSize));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(QStringLiteral("Vantorel logo"));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(QPixmap::fromImage(logo));
    image->setGeometry(scale(kImage1));

    const QFont label_font = scale.OwnFont(QStringLiteral("Arial"), 8, true);
    for (const LabelRow& row : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(row.text), this);
        label->setObjectName(QString::fromLatin1(row.name));
        label->setFont(label_font);
        QPalette label_palette = label->palette();
        label_palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(label_palette);
        label->setAutoFillBackground(true); // each label paints the window's colour over the logo
        const QRect place = scale(row.place);
        label->move(place.topLeft());
        label->resize(label->sizeHint());
    }
    move(kFirstPosition);
    FitOnScreenWhenFirstShown(this);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // No buttons: Escape and Enter do nothing, only the window's close command ends it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vantorel
