// SPDX-License-Identifier: GPL-3.0-or-later
// failure-box MESSAGE: the `vantorel` command's window for a start that fails where no terminal
// shows its standard error (a start from the menu). A modal message box like the program's
// own error box: the title as caption, a stop icon, one OK button.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QString>

int main(int argc, char* argv[]) {
    // Taken before Qt reads its own options from the command line.
    const QString message = argc == 2 ? QString::fromUtf8(argv[1]) : QString();
    QApplication application(argc, argv);
    if (message.isEmpty()) {
        return 2;
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("example.vantorel.Vantorel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.vantorel.Vantorel")));
    // The launcher's line as a sentence: a capital first, and a full stop where it ends in a
    // letter or a digit, as in the program's box.
    QString text = message.left(1).toUpper() + message.mid(1);
    if (text.back().unicode() > u'.') {
        text += QLatin1Char('.');
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vantorel"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 0;
}
