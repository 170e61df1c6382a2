// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include "cp1252.h"
#include "display.h"

#include <map>

namespace vantorel::check {

// Formats a report as text for people or as JSON, through an Output that either appends to a
// string or writes to a stream; once a stream write falls short, later writes to it are dropped
// and the failure is kept for the caller to ask about. WriteText and WriteJson do the walking,
// collection-wide findings first and then type by type, and FormatText and FormatJson run them
// into a string. Both forms take each finding's message from AppendFullMessage, so they word it
// alike. The report is only read here, so whatever --relist did must already be recorded in it.
void Output::Append(std::string_view bytes) {
    if (text_ != nullptr) {
        text_->append(bytes);
    } else if (!failed_ && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        failed_ = true;
    }
}

namespace {

// The message with what --relist did or would not do.
void AppendFullMessage(std::string& out, const FindingList& findings, std::size_t i, const TypeReport* type) {
    findings.AppendMessage(out, i);
    const FindingKind kind = findings.kind(i);
    if (kind == FindingKind::Orphan) {
        // Findings of the whole collection come with a null type and so have no list to name. A
        // relistable orphan not yet appended matches neither branch and keeps its plain message.
        if (findings.mended(i) && type != nullptr) {
            out += "; appended to " + ShowPath(type->list_path);
        } else if (!findings.relistable(i)) {
            out += "; --relist leaves it: ";
            out += findings.not_relistable_because(i);
        }
    } else if (kind == FindingKind::MixedBreaks && findings.mended(i)) {
        out += "; --relist made them all CR LF";
    } else if (kind == FindingKind::TempFile) {
        // Unlike an orphan, a temporary file that could be removed but was not says so too, so
        // each of the three outcomes has its own ending.
        if (findings.mended(i)) {
            out += "; removed by --relist";
        } else if (findings.relistable(i)) {
            out += "; --relist removes it";
        } else {
            out += "; --relist leaves it: ";
            out += findings.not_relistable_because(i);
        }
    }
}

void WriteFindingLines(Output& out, const FindingList& findings, const TypeReport* type) {
    std::string line;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        line.assign("  ").append(KindTag(findings.kind(i)));
        // Messages start at column 17, yet a long tag still gets one space. With the two leading
        // spaces, a tag of 6 characters makes 8 and is padded to 17; one of 16 makes 18 and is
        // padded to 19.
        line.resize(std::max<std::size_t>(line.size() + 1, 17), ' ');
        AppendFullMessage(line, findings, i, type);
        line += '\n';
        out.Append(line);
    }
}

// Holds just the kinds that occur, in the order of the enum's values, which is the order
// SummaryLine prints them in. Mended findings are counted as well.
std::map<FindingKind, std::size_t> CountByKind(const Report& report) {
    std::map<FindingKind, std::size_t> counts;
    const auto count = [&](const FindingList& findings) {
        for (std::size_t i = 0; i < findings.size(); ++i) {
            ++counts[findings.kind(i)];
        }
    };
    count(report.collection_findings);
    for (const TypeReport& t : report.types) {
        count(t.findings);
    }
    return counts;
}

template <typename Numbers> std::string JsonNumbers(const Numbers& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    }
    return out + "]";
}

template <typename Convert> std::string JsonStrings(const std::vector<std::string>& texts, Convert convert) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += (i == 0 ? "" : ", ") + JsonString(convert(texts[i]));
    }
    return out + "]";
}

std::string JsonFinding(const FindingList& findings, std::size_t i, const TypeReport* type,
                        std::string_view indent) {
    const Finding f = findings[i];
    std::string message;
    AppendFullMessage(message, findings, i, type);
    // Names come from list files in code page 1252 and are converted; paths are passed on as their
    // own bytes, and JsonString escapes those that are not UTF-8.
    std::string out =
        std::string(indent) + "{\"kind\": " + JsonString(KindTag(f.kind)) +
        ", \"message\": " + JsonString(message) + ", \"lines\": " + JsonNumbers(f.lines) +
        ", \"names\": " + JsonStrings(f.names, [](const std::string& s) { return Cp1252ToUtf8(s); }) +
        ", \"paths\": " + JsonStrings(f.paths, [](const std::string& s) { return s; });
    // These keys exist for the two kinds whose files --relist acts on one by one, and the reason
    // only when the answer is false, so a reader has to treat them as optional.
    if (f.kind == FindingKind::Orphan || f.kind == FindingKind::TempFile) {
        out += std::string(", \"relistable\": ") + (f.relistable ? "true" : "false");
        if (!f.relistable) {
            out += ", \"not_relistable_because\": " + JsonString(f.not_relistable_because);
        }
    }
    // For this kind the key is there even without a command, as null rather than an empty string.
    if (f.kind == FindingKind::BackupFile) {
        out += ", \"command\": " + (f.command.empty() ? std::string("null") : JsonString(f.command));
    }
    out += std::string(", \"mended\": ") + (f.mended ? "true" : "false") + "}";
    return out;
}

void WriteJsonFindings(Output& out, const FindingList& findings, const TypeReport* type,
                       std::string_view indent) {
    // An empty list stays on the line of its key.
    if (findings.empty()) {
        out.Append("[]");
        return;
    }
    out.Append("[\n");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        // Each finding is handed over as soon as it is formatted, and the last one goes without a
        // comma, which JSON does not allow before the bracket.
        out.Append(JsonFinding(findings, i, type, indent) + (i + 1 < findings.size() ? ",\n" : "\n"));
    }
    // `indent` is that of the items, and the closing bracket stands two columns to the left: 7
    // spaces give 5. The size test keeps the unsigned subtraction from wrapping for an indent
    // under two.
    out.Append(std::string(indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0)) + "]");
}

} // namespace

// Takes any bytes and returns a quoted JSON string. Valid UTF-8 is kept as it is apart from the
// characters escaped below, and a stray byte still leaves a trace that can be turned back into it.
std::string JsonString(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    const auto escape = [&](unsigned value, std::string_view high) {
        out += "\\u";
        out += high;
        out.push_back(kDigits[(value >> 4) & 0xF]);
        out.push_back(kDigits[value & 0xF]);
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            escape(byte, "dc"); // the surrogate escape of a byte that is not UTF-8
            // Moves on by one byte only, so a valid sequence right after the bad byte is still
            // recognized.
            ++i;
            continue;
        }
        // Looking at the first byte is enough: a sequence of several bytes starts above 0x7F,
        // matches none of these cases and is copied whole at the end.
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(byte, "00");
        } else {
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

std::string SummaryLine(const Report& report) {
    std::size_t listed = 0, files = 0;
    for (const TypeReport& t : report.types) {
        listed += t.listed;
        files += t.cheat_files;
    }
    std::string line = Plural(report.types.size(), "machine type", "machine types") + ", " +
                       std::to_string(listed) + " listed, " + Plural(files, "cheat file", "cheat files") +
                       ": ";
    const std::size_t total = report.FindingCount();
    // Returning here also avoids an empty pair of parentheses after the count.
    if (total == 0) {
        return line + "clean";
    }
    line += Plural(total, "finding", "findings") + " (";
    bool first = true;
    for (const auto& [kind, count] : CountByKind(report)) {
        line += (first ? "" : ", ") + std::string(KindTag(kind)) + " " + std::to_string(count);
        first = false;
    }
    line += ")";
    // The mended findings are part of the total before them: "5 findings (...), 2 mended by
    // --relist" leaves three open.
    if (const std::size_t mended = report.MendedCount(); mended > 0) {
        line += ", " + std::to_string(mended) + " mended by --relist";
    }
    return line;
}

void WriteText(const Report& report, Output& out) {
    // The collection's section is left out when it has no findings, while each type below gets its
    // heading even when it is clean.
    if (!report.collection_findings.empty()) {
        out.Append("Collection: " + Plural(report.collection_findings.size(), "finding", "findings") + "\n");
        WriteFindingLines(out, report.collection_findings, nullptr);
    }
    for (const TypeReport& t : report.types) {
        out.Append(std::string(Caption(t.type)) + " (" + ShowPath(t.list_path) + ", " +
                   ShowPath(t.cheat_folder) + "): " + std::to_string(t.listed) + " listed, " +
                   Plural(t.cheat_files, "cheat file", "cheat files") + ": " +
                   (t.findings.empty() ? "clean" : Plural(t.findings.size(), "finding", "findings")) + "\n");
        WriteFindingLines(out, t.findings, &t);
    }
    out.Append(SummaryLine(report) + "\n");
}

// Gives the same bytes as WriteText on a stream, since it is the same code with a string behind
// the Output.
std::string FormatText(const Report& report) {
    std::string text;
    Output out(text);
    WriteText(report, out);
    return text;
}

void WriteJson(const Report& report, std::string_view folder, std::string_view error, Output& out) {
    // An error decides the status alone, so the report passed along with it may be empty.
    const int exit_status = error.empty() ? ExitStatus(report) : 2;
    // The order of the tests matters: a report that was never checked may have no findings and
    // would read "clean" if the count were asked first. "mended" needs at least one finding and
    // none still open.
    const char* status = !error.empty() || !report.Checked() ? "cannot-check"
                         : report.FindingCount() == 0        ? "clean"
                         : report.OpenFindingCount() == 0    ? "mended" // all by --relist
                                                             : "findings";
    std::string head = "{\n  \"folder\": " + JsonString(folder) + ",\n  \"status\": " + JsonString(status) +
                       ",\n  \"exit_status\": " + std::to_string(exit_status) + ",\n";
    if (!error.empty()) {
        head += "  \"error\": " + JsonString(error) + ",\n";
    }
    head += "  \"missing\": [";
    for (std::size_t i = 0; i < report.missing.size(); ++i) {
        const MissingPart& m = report.missing[i];
        head += std::string(i == 0 ? "\n" : ",\n") + "    {\"what\": " + JsonString(m.what) +
                ", \"name\": " + JsonString(m.name) + ", \"note\": " + JsonString(m.note) + "}";
    }
    // The items end without a line break, so the bracket needs one of its own unless the array is
    // empty.
    head += report.missing.empty() ? "],\n" : "\n  ],\n";
    // The head has to go out before the findings, because WriteJsonFindings writes straight to
    // `out`; text still waiting in a string would land after them.
    out.Append(head + "  \"collection_findings\": ");
    WriteJsonFindings(out, report.collection_findings, nullptr, "    ");
    out.Append(",\n  \"types\": [");
    for (std::size_t i = 0; i < report.types.size(); ++i) {
        const TypeReport& t = report.types[i];
        std::string type = std::string(i == 0 ? "\n" : ",\n") +
                           "    {\"type\": " + JsonString(Caption(t.type)) +
                           ", \"list_file\": " + JsonString(t.list_path) +
                           ", \"cheat_folder\": " + JsonString(t.cheat_folder) +
                           ", \"listed\": " + std::to_string(t.listed) +
                           ", \"cheat_files\": " + std::to_string(t.cheat_files);
        // Present only for a type whose list --relist failed to update.
        if (!t.relist_error.empty()) {
            type += ", \"relist_error\": " + JsonString(t.relist_error);
        }
        out.Append(type + ",\n     \"findings\": ");
        WriteJsonFindings(out, t.findings, &t, "       ");
        out.Append("}");
    }
    std::string tail = report.types.empty() ? "],\n" : "\n  ],\n";
    // Left out when there is nothing to tell, like "error" above, so its presence alone means that
    // a removal failed.
    if (!report.removal_errors.empty()) {
        tail += "  \"removal_errors\": " +
                JsonStrings(report.removal_errors, [](const std::string& s) { return s; }) + ",\n";
    }
    tail += "  \"summary\": {\"findings\": " + std::to_string(report.FindingCount()) +
            ", \"open\": " + std::to_string(report.OpenFindingCount()) +
            ", \"mended\": " + std::to_string(report.MendedCount()) + ", \"by_kind\": {";
    const auto counts = CountByKind(report);
    // Goes through every kind rather than the counts, so "by_kind" has the same keys in each
    // document, with 0 for a kind that did not occur.
    for (std::size_t i = 0; i < kFindingKinds.size(); ++i) {
        const auto it = counts.find(kFindingKinds[i]);
        tail += (i == 0 ? "" : ", ") + JsonString(KindTag(kFindingKinds[i])) + ": " +
                std::to_string(it == counts.end() ? 0 : it->second);
    }
    tail += "}}\n}\n";
    out.Append(tail);
}

// With an empty `error` the status comes from the report itself, which is how main describes a
// folder that is not a collection, with its missing parts listed.
std::string FormatJson(const Report& report, std::string_view folder, std::string_view error) {
    std::string text;
    Output out(text);
    WriteJson(report, folder, error, out);
    return text;
}

} // namespace vantorel::check
