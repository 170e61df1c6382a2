// SPDX-License-Identifier: GPL-3.0-or-later
// "Print Cheat" from the main window's menu with no printer service at all. The cases with a
// queue are in cups_print_menu_test.cpp, under the private scheduler of cups_print_test.sh.
#include "print_menu_test.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QStringList>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using test_support::kFooter;
using test_support::PrintMenuTest;

TEST_F(PrintMenuTest, NoPrinterFailsBeforeAnyDialog) {
    // No printer service at all, whatever this machine has.
    const QByteArray server = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "/nonexistent/vantorel-no-printer.sock");
    cupsSetServer(nullptr); // read the variable again
    const auto restore = qScopeGuard([&] {
        server.isNull() ? qunsetenv("CUPS_SERVER") : qputenv("CUPS_SERVER", server);
        cupsSetServer(nullptr);
    });
    ShowAshen();
    Print();
    EXPECT_EQ(boxes.Texts(), QStringList{"There is no default printer currently selected."});
    EXPECT_EQ(boxes.shown.size(), 1u); // and no print dialog
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n\r\n" + kFooter + "\r\n");
}

} // namespace
} // namespace vantorel
