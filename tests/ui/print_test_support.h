// SPDX-License-Identifier: GPL-3.0-or-later
// What the printing tests share: a cheat that needs every kind of printed line, and reading a
// printed PDF back with poppler's tools.
#pragma once
#include "cheat_export.h"
#include "display_text.h"
#include "text_area.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vantorel::test_support {

// The ids of the printer service's jobs of one kind (CUPS_WHICHJOBS_ALL, _COMPLETED).
inline std::set<int> CupsJobIds(int which = CUPS_WHICHJOBS_ALL) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs(&jobs, nullptr, 0, which);
    std::set<int> ids;
    for (int i = 0; i < count; ++i) {
        ids.insert(jobs[i].id);
    }
    cupsFreeJobs(count, jobs);
    return ids;
}

// The state the printer service gives job `id` (IPP_JSTATE_CANCELED, _COMPLETED, ...), or 0
// when it knows no such job.
inline int CupsJobState(int id) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == id) {
            state = jobs[i].state;
        }
    }
    cupsFreeJobs(count, jobs);
    return state;
}

// Lines of a cheat: a tab, non-ASCII bytes, a line far wider than any page, a form feed inside a
// line, and enough lines for several pages. Windows-1252 bytes.
inline std::string WideLine() {
    std::string wide;
    for (int i = 0; wide.size() < 600; ++i) {
        wide += "word" + std::to_string(i) + " ";
    }
    return wide;
}

inline std::vector<std::string> CheatLines() {
    std::vector<std::string> lines = {"Caf\xE9 Racer (\xA9 1999)", "Infinite lives\t8007A3F2 0063", "",
                                      "Long:"};
    lines.push_back(WideLine());
    lines.push_back("Before the form feed\fAfter the form feed");
    for (int i = 0; i < 150; ++i) {
        lines.push_back("Code " + std::to_string(i) + ":\tD0" + std::to_string(100000 + i) + " FFFF");
    }
    return lines;
}

// The cheat as "Print Cheat" prints it: its lines, then the source line.
inline std::vector<std::string> PrintedLines() {
    std::vector<std::string> lines = CheatLines();
    lines.emplace_back(SourceFooter);
    return lines;
}

inline void ShowCheat(TextArea& memo) {
    std::string text;
    for (const std::string& line : CheatLines()) {
        text += line + "\r\n";
    }
    memo.SetBytes(AppendSourceFooter(text));
}

inline QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's text, one entry a page, as pdftotext lays it out.
inline QStringList PdfPageTexts(const QString& pdf) {
    QStringList pages =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) {
        pages.removeLast(); // pdftotext ends every page with a form feed
    }
    return pages;
}

// A field of pdfinfo's report ("Pages", "Page size").
inline QString PdfInfo(const QString& pdf, const QString& field) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(field + QLatin1Char(':'))) {
            return line.mid(field.size() + 1).trimmed();
        }
    }
    return {};
}

inline int PdfPageCount(const QString& pdf) {
    bool ok = false;
    const int pages = PdfInfo(pdf, QStringLiteral("Pages")).toInt(&ok);
    return ok ? pages : -1;
}

inline QString WithoutSpaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The lines appear in the PDF, in order, with nothing after the last (breaks and tab gaps aside).
inline void ExpectLinesInOrder(const QStringList& pages, const std::vector<std::string>& lines) {
    const QString all = WithoutSpaces(pages.join(QString()));
    qsizetype at = 0;
    for (const std::string& line : lines) {
        const QString wanted = WithoutSpaces(FromCp1252Bytes(line));
        const qsizetype found = all.indexOf(wanted, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << wanted.toStdString()
                            << "\nnext in the PDF: " << all.mid(at, 200).toStdString();
        at = found + wanted.size();
    }
    EXPECT_EQ(at, all.size()) << "text after the last line: " << all.mid(at).toStdString();
}

// The pages of the cheat of ShowCheat, printed: every line and the source line in order, the form feed
// starting a page, the wide line broken.
inline void ExpectCheatPrinted(const QStringList& pages) {
    ASSERT_GE(pages.size(), 2);
    ExpectLinesInOrder(pages, PrintedLines());

    qsizetype before = -1;
    qsizetype after = -1;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].contains(QStringLiteral("Before the form feed"))) {
            before = i;
            EXPECT_TRUE(pages[i].trimmed().endsWith(QStringLiteral("Before the form feed")));
        }
        if (pages[i].contains(QStringLiteral("After the form feed"))) {
            after = i;
            EXPECT_TRUE(pages[i].trimmed().startsWith(QStringLiteral("After the form feed")));
        }
    }
    EXPECT_GE(before, 0);
    EXPECT_EQ(after, before + 1);

    const QString last_word = FromCp1252Bytes(WideLine()).trimmed().section(QLatin1Char(' '), -1);
    int wide_lines = 0;
    for (const QString& printed : pages.join(QString()).split(QLatin1Char('\n'))) {
        wide_lines += printed.contains(QStringLiteral("word")) ? 1 : 0;
        if (printed.contains(QStringLiteral("word0 "))) {
            EXPECT_FALSE(printed.contains(last_word)) << "not broken: " << printed.toStdString();
        }
    }
    EXPECT_GE(wide_lines, 3);
}

} // namespace vantorel::test_support
