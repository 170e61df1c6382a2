// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows, created at start-up in a fixed order and kept until it ends.
#pragma once

#include "Unit2.h"
#include "Unit3.h"
#include "VRL.h"

#include <QImage>

namespace vantorel {

// Decodes the logo, then creates Form1 (whose FormCreate loads the PC list), Form3 and
// Form2, in that order; the members are declared in it.
class Program {
public:
    explicit Program(const TForm1::Options& options = {});

    QImage logo;
    TForm1 Form1;
    TForm3 Form3;
    TForm2 Form2;
};

// Sets up the application object: title-independent settings the windows rely on (fonts,
// icon). Call once, right after the QApplication is made.
void InitialiseApplication();

} // namespace vantorel
