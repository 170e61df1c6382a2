// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include "application.h"
#include "logo.h"
#include "radio_button_style.h"

#include <QApplication>
#include <QIcon>

namespace vantorel {

namespace {

QImage LogoOrBlack() {
    QImage logo;
    Guarded([&] { logo = DecodeLogo(); });
    if (logo.isNull()) {
        logo = QImage(500, 300, QImage::Format_RGB888);
        logo.fill(Qt::black);
    }
    return logo;
}

} // namespace

Program::Program(const TForm1::Options& options)
    : logo(LogoOrBlack()), Form1(logo, options), Form3(&Form1, options.window_font),
      Form2(logo, &Form1, options.window_font) {
    Form1.SetDialogs(&Form3, &Form2);
}

void InitialiseApplication() {
    InstallFontSubstitutions();
    QApplication::setStyle(new RadioButtonStyle); // wraps the desktop's own style
    // Every size, so that the title bar, the task bar and the window switcher each take their own;
    // 32 pixels is the 16-colour window icon itself.
    QIcon icon;
    for (const char* file : {"icon-16.png", "vantorel.png", "icon-48.png", "icon-128.png", "icon-256.png"}) {
        icon.addFile(QStringLiteral(":/vantorel/") + QLatin1String(file));
    }
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the windows with the installed menu entry and its icons.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.vantorel.Vantorel"));
}

} // namespace vantorel
