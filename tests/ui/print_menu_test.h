// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a one-game collection, with "Print Cheat" one call away: the fixture of
// print_menu_test.cpp (no printer at all) and cups_print_menu_test.cpp (a real queue).
#pragma once

#include "cheat_export.h"
#include "program.h"
#include "temp_collection.h"
#include "ui_test_support.h"

#include <QAction>
#include <QListView>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vantorel::test_support {

inline const std::string kFooter(SourceFooter);

class PrintMenuTest : public ::testing::Test {
protected:
    // The program reads the collection as it starts: the files come first.
    void SetUp() override {
        WriteFile("pclist.txt", "Ashen\r\n");
        WriteFile("Cheats/PC/Ashen.vrl", "Ashen\r\n\r\nInfinite lives\r\n");
        program = std::make_unique<Program>();
    }
    void ShowAshen() {
        program->Form1.show();
        auto* list = Find<QListView>(&program->Form1, "ListBox1");
        list->setCurrentIndex(list->model()->index(0, 0));
    }
    void Print() { Find<QAction>(&program->Form1, "PrintCheat1")->trigger(); }

    TempCollection collection;
    ErrorBoxes boxes;
    std::unique_ptr<Program> program;
};

} // namespace vantorel::test_support
