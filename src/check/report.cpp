// SPDX-License-Identifier: GPL-3.0-or-later
#include "report.h"

#include "cp1252.h"
#include "display.h"

#include <array>
#include <map>

namespace vantorel::check {

namespace {

constexpr std::array<FindingKind, 13> kKinds = {
    FindingKind::ListNul,    FindingKind::MixedBreaks, FindingKind::EmptyEntry,    FindingKind::UnsafeName,
    FindingKind::Missing,    FindingKind::Duplicate,   FindingKind::CaseDuplicate, FindingKind::CaseClash,
    FindingKind::Orphan,     FindingKind::OutsideLink, FindingKind::MisplacedLink, FindingKind::TempFile,
    FindingKind::BackupFile,
};

// The message with what --relist did or would not do.
std::string FullMessage(const Finding& finding, const TypeReport* type) {
    std::string message = finding.message;
    if (finding.kind == FindingKind::Orphan) {
        if (finding.mended && type != nullptr) {
            message += "; appended to " + ShowPath(type->list_path);
        } else if (!finding.relistable) {
            message += "; --relist leaves it: " + finding.not_relistable_because;
        }
    } else if (finding.kind == FindingKind::MixedBreaks && finding.mended) {
        message += "; --relist made them all CR LF";
    } else if (finding.kind == FindingKind::TempFile) {
        message += finding.mended       ? "; removed by --relist"
                   : finding.relistable ? "; --relist removes it"
                                        : "; --relist leaves it: " + finding.not_relistable_because;
    }
    return message;
}

void AppendFindingLine(std::string& out, const Finding& finding, const TypeReport* type) {
    std::string tag(KindTag(finding.kind));
    tag.resize(std::max<std::size_t>(tag.size() + 1, 15), ' ');
    out += "  " + tag + FullMessage(finding, type) + "\n";
}

std::map<FindingKind, std::size_t> CountByKind(const Report& report) {
    std::map<FindingKind, std::size_t> counts;
    for (const Finding& f : report.collection_findings) {
        ++counts[f.kind];
    }
    for (const TypeReport& t : report.types) {
        for (const Finding& f : t.findings) {
            ++counts[f.kind];
        }
    }
    return counts;
}

std::string JsonNumbers(const std::vector<std::size_t>& numbers) {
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

std::string JsonFinding(const Finding& f, const TypeReport* type, std::string_view indent) {
    std::string out =
        std::string(indent) + "{\"kind\": " + JsonString(KindTag(f.kind)) +
        ", \"message\": " + JsonString(FullMessage(f, type)) + ", \"lines\": " + JsonNumbers(f.lines) +
        ", \"names\": " + JsonStrings(f.names, [](const std::string& s) { return Cp1252ToUtf8(s); }) +
        ", \"paths\": " + JsonStrings(f.paths, [](const std::string& s) { return s; });
    if (f.kind == FindingKind::Orphan || f.kind == FindingKind::TempFile) {
        out += std::string(", \"relistable\": ") + (f.relistable ? "true" : "false");
        if (!f.relistable) {
            out += ", \"not_relistable_because\": " + JsonString(f.not_relistable_because);
        }
    }
    if (f.kind == FindingKind::BackupFile) {
        out += ", \"command\": " + (f.command.empty() ? std::string("null") : JsonString(f.command));
    }
    out += std::string(", \"mended\": ") + (f.mended ? "true" : "false") + "}";
    return out;
}

std::string JsonFindings(const std::vector<Finding>& findings, const TypeReport* type,
                         std::string_view indent) {
    if (findings.empty()) {
        return "[]";
    }
    std::string out = "[\n";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        out += JsonFinding(findings[i], type, indent) + (i + 1 < findings.size() ? ",\n" : "\n");
    }
    return out + std::string(indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0)) + "]";
}

} // namespace

std::string JsonString(std::string_view utf8) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = Utf8SequenceLength(utf8.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that is not UTF-8
            ++i;
            continue;
        }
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
            out += "\\u00";
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0xF]);
        } else {
            out.append(utf8.substr(i, length));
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
    if (const std::size_t mended = report.MendedCount(); mended > 0) {
        line += ", " + std::to_string(mended) + " mended by --relist";
    }
    return line;
}

std::string FormatText(const Report& report) {
    std::string out;
    if (!report.collection_findings.empty()) {
        out += "Collection: " + Plural(report.collection_findings.size(), "finding", "findings") + "\n";
        for (const Finding& f : report.collection_findings) {
            AppendFindingLine(out, f, nullptr);
        }
    }
    for (const TypeReport& t : report.types) {
        out += std::string(Caption(t.type)) + " (" + ShowPath(t.list_path) + ", " + ShowPath(t.cheat_folder) +
               "): " + std::to_string(t.listed) + " listed, " +
               Plural(t.cheat_files, "cheat file", "cheat files") + ": " +
               (t.findings.empty() ? "clean" : Plural(t.findings.size(), "finding", "findings")) + "\n";
        for (const Finding& f : t.findings) {
            AppendFindingLine(out, f, &t);
        }
    }
    return out + SummaryLine(report) + "\n";
}

std::string FormatJson(const Report& report, std::string_view folder, std::string_view error) {
    const int exit_status = error.empty() ? ExitStatus(report) : 2;
    const char* status = !error.empty() || !report.Checked() ? "cannot-check"
                         : report.FindingCount() == 0        ? "clean"
                         : report.OpenFindingCount() == 0    ? "mended" // all by --relist
                                                             : "findings";
    std::string out = "{\n  \"folder\": " + JsonString(folder) + ",\n  \"status\": " + JsonString(status) +
                      ",\n  \"exit_status\": " + std::to_string(exit_status) + ",\n";
    if (!error.empty()) {
        out += "  \"error\": " + JsonString(error) + ",\n";
    }
    out += "  \"missing\": [";
    for (std::size_t i = 0; i < report.missing.size(); ++i) {
        const MissingPart& m = report.missing[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"what\": " + JsonString(m.what) +
               ", \"name\": " + JsonString(m.name) + ", \"note\": " + JsonString(m.note) + "}";
    }
    out += report.missing.empty() ? "],\n" : "\n  ],\n";
    out += "  \"collection_findings\": " + JsonFindings(report.collection_findings, nullptr, "    ") + ",\n";
    out += "  \"types\": [";
    for (std::size_t i = 0; i < report.types.size(); ++i) {
        const TypeReport& t = report.types[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "    {\"type\": " + JsonString(Caption(t.type)) +
               ", \"list_file\": " + JsonString(t.list_path) +
               ", \"cheat_folder\": " + JsonString(t.cheat_folder) +
               ", \"listed\": " + std::to_string(t.listed) +
               ", \"cheat_files\": " + std::to_string(t.cheat_files);
        if (!t.relist_error.empty()) {
            out += ", \"relist_error\": " + JsonString(t.relist_error);
        }
        out += ",\n     \"findings\": " + JsonFindings(t.findings, &t, "       ") + "}";
    }
    out += report.types.empty() ? "],\n" : "\n  ],\n";
    if (!report.removal_errors.empty()) {
        out += "  \"removal_errors\": " +
               JsonStrings(report.removal_errors, [](const std::string& s) { return s; }) + ",\n";
    }
    out += "  \"summary\": {\"findings\": " + std::to_string(report.FindingCount()) +
           ", \"open\": " + std::to_string(report.OpenFindingCount()) +
           ", \"mended\": " + std::to_string(report.MendedCount()) + ", \"by_kind\": {";
    const auto counts = CountByKind(report);
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        const auto it = counts.find(kKinds[i]);
        out += (i == 0 ? "" : ", ") + JsonString(KindTag(kKinds[i])) + ": " +
               std::to_string(it == counts.end() ? 0 : it->second);
    }
    out += "}}\n}\n";
    return out;
}

} // namespace vantorel::check
