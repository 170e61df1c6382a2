// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_text.h"

#include "byte_scan.h"

#include <algorithm>

namespace vantorel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

} // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    const char* p = text.data(); // the next byte to copy
    const char* const end = p + text.size();
    const std::size_t lone = detail::CountLoneBreaks(p, end);
    if (lone == 0) {
        return std::string(text); // already CR LF throughout: the files the program writes
    }
    // Only the lone breaks change; every run between them is copied whole.
    std::string out;
    out.reserve(text.size() + lone);
    if (*p == '\n') {
        out.append(kCrLf);
        ++p;
    }
    for (const char* at = detail::FindUnpaired(text.data() + 1, end); at != end;
         at = detail::FindUnpaired(at + 1, end)) {
        out.append(p, static_cast<std::size_t>(at - p));
        if (*at == '\n') { // a lone LF
            out.append(kCrLf);
            p = at + 1;
        } else { // a lone CR just before `at`, copied above
            out.push_back('\n');
            p = at;
        }
    }
    out.append(p, static_cast<std::size_t>(end - p));
    if (end[-1] == '\r') {
        out.push_back('\n');
    }
    return out;
}

void NormalizeLineBreaksInPlace(std::string& text) {
    if (detail::CountLoneBreaks(text.data(), text.data() + text.size()) != 0) {
        text = NormalizeLineBreaks(text);
    }
}

namespace {

// The number of entries of a text that its scan found: one for each break, and one more for a
// last entry that ends with the text, not with a break.
std::size_t EntriesOf(const char* begin, const detail::EntryEnds& ends) {
    return ends.breaks + (ends.stop != begin && ends.stop[-1] != '\r' && ends.stop[-1] != '\n');
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text) {
    // One scan counts the entries, so that the vector is allocated once at its size, and finds
    // the NUL: the entries are then cut from the text before it, which holds none.
    const detail::EntryEnds ends = detail::ScanEntryEnds(text.data(), text.data() + text.size());
    const std::string_view shown = text.substr(0, static_cast<std::size_t>(ends.stop - text.data()));
    std::vector<std::string> lines;
    lines.reserve(EntriesOf(text.data(), ends));
    ForEachLine(shown, [&](std::size_t begin, std::size_t end) {
        lines.emplace_back(shown.data() + begin, end - begin);
    });
    return lines;
}

std::size_t CountEntries(std::string_view text) {
    return EntriesOf(text.data(), detail::ScanEntryEnds(text.data(), text.data() + text.size()));
}

LineBreaks CountLineBreaks(std::string_view text) {
    // Each CR LF takes one CR and one LF; every other CR or LF is a lone one.
    LineBreaks breaks;
    breaks.crlf = detail::CountCrLf(text.data(), text.data() + text.size());
    breaks.lone_lf = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - breaks.crlf;
    breaks.lone_cr = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) - breaks.crlf;
    return breaks;
}

std::string_view EntryAt(std::string_view text, std::size_t start) {
    const char* const begin = text.data() + start;
    return {begin, static_cast<std::size_t>(detail::FindEntryEnd(begin, text.data() + text.size()) - begin)};
}

std::string AppendLine(std::string_view text, std::string_view line) {
    std::string out;
    out.reserve(text.size() + line.size() + 2);
    out.append(text);
    AppendLineInPlace(out, line);
    return out;
}

void AppendLineInPlace(std::string& text, std::string_view line) {
    if (text.empty() || text.ends_with(kCrLf)) {
        text.append(line);
        text.append(kCrLf);
    } else {
        text.append(kCrLf);
        text.append(line);
    }
}

std::size_t LineCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const std::size_t pieces = detail::CountCrLf(text.data(), text.data() + text.size()) + 1;
    return text.ends_with(kCrLf) ? pieces - 1 : pieces;
}

} // namespace vantorel
