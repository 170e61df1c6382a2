// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include "cp1252.h"
#include "dialogs.h"
#include "errors.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace vantorel {

QString TitleFromFileName(const QString& file_name) {
    const QString stem = file_name.section(QLatin1Char('.'), 0, 0);
    return stem.left(1) + stem.mid(1).toLower();
}

QString ApplicationTitle() {
    return TitleFromFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

QString MessageOf(const std::exception& failure) {
    return QString::fromStdString(MessageInUtf8(failure));
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    dialogs::Exec(box);
}

void InstallFontSubstitutions() {
    // Chosen by measurement at 96 dpi: Liberation Sans keeps the captions inside the widths the
    // tables give ("Game Name" 62 px, "Machine Type:" 71 px, "N64" in bold 20 px), where DejaVu
    // Sans runs past them (69, 78, 24).
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

QFont WindowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

} // namespace vantorel
