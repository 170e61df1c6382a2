// SPDX-License-Identifier: GPL-3.0-or-later
// Vantorel: program start-up — the application object, the three windows, the message loop.
#include "program.h"

#include <QApplication>
#include <csignal>

int main(int argc, char* argv[]) {
    // A write past the file-size limit then fails as a full disk does, and the error box
    // says so, instead of the signal ending the program and taking the typed text with it.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    vantorel::Program program;
    program.Form1.show();
    return application.exec();
}
