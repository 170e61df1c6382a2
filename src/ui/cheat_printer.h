// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a cheat: the text area's lines laid out on printer pages, and the printout handed to
// the printer service so that a refused job is reported rather than looking printed.
#pragma once

#include "errors.h"

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

class QFont;
class QPrinter;

namespace vantorel {

class TextArea;

// A print was started while another one was still being sent.
class PrintingInProgress : public CheatError {
public:
    PrintingInProgress() : CheatError("Printing in progress") {}
};

// The printer cannot give a drawing surface.
class PrinterNotValid : public CheatError {
public:
    PrinterNotValid() : CheatError("Printer selected is not valid") {}
};

// The printer service refused the printout; the message is CUPS's own (UTF-8).
class PrinterServiceError : public CheatError {
public:
    explicit PrinterServiceError(const std::string& message) : CheatError(message, Encoding::Utf8) {}
};

// A line to print holds a character that Windows-1252, the lines' character set, cannot hold.
class UnprintableCharacter : public CheatError {
public:
    // `utf8` is the character itself in UTF-8.
    explicit UnprintableCharacter(std::string_view utf8)
        : CheatError("Character \"" + std::string(utf8) + "\" cannot be printed", Encoding::Utf8) {}
};

// What a print shows the user as it goes, and where it learns that the user wants it stopped.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;

    // The printout's pages, counted before the first is drawn from the text as it is then;
    // edits made while it prints can make it longer or shorter.
    virtual void Counted(int pages) = 0;
    // Page `page` (counting from 1) is being drawn.
    virtual void Drawing(int page) = 0;
    // The drawn printout is being handed to the printer service: `sent` of `size` bytes.
    virtual void Sending(qint64 sent, qint64 size) = 0;
    // Whether the user has asked to stop; asked each time the print has let events run.
    virtual bool Cancelled() = 0;
};

// Prints `memo`'s lines as one document with an empty name, in `font` at the printer's
// resolution, and returns the number of pages. The line count is taken once; each line is read
// from the memo just before it is drawn, and pending events run between lines, after each page
// and while the job is sent, so the windows keep answering (and may edit the memo) while the
// job runs. `progress`, if given, hears how far the job is and may stop it: the job then ends
// as a failed one does and nothing is returned.
//
// A printer set to PDF output with a file name is drawn on directly. Any other printer is a
// CUPS destination: the job is drawn into a private temporary PDF with the printer's page
// layout and resolution, then sent to CUPS with the dialog's copies, collation, duplex,
// orientation, page size and CUPS options; a job CUPS does not accept fails with its message.
//
// Throws PrintingInProgress, PrinterNotValid, PrinterServiceError, or UnprintableCharacter for
// a line that holds a character Windows-1252 cannot hold. A failed or stopped job leaves no
// output behind (no PDF file; no CUPS job, or one cancelled in its queue when it was stopped
// while being sent), and the next call prints again.
std::optional<int> PrintCheatText(TextArea& memo, const QFont& font, QPrinter& printer,
                                  PrintProgress* progress = nullptr);

// The colour the text prints in: the window-text colour, except that a light one (a dark desktop
// theme's) would leave the page blank on white paper, so it prints black.
QColor PrintedTextColour(const QColor& window_text);

// Whether the printer service knows any destination.
bool AnyPrinterInstalled();

} // namespace vantorel
