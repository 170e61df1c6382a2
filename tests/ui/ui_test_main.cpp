// SPDX-License-Identifier: GPL-3.0-or-later
// Runs GoogleTest inside a QApplication on the platform CTest chose (offscreen by default).
#include "program.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    return RUN_ALL_TESTS();
}
