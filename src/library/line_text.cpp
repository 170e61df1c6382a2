#include "line_text.h"

#include "byte_scan.h"

namespace vantorel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

struct BreakCounts {
    std::size_t cr = 0;
    std::size_t lf = 0;
    std::size_t cr_lf = 0;
};

// One branch-free pass that the compiler can vectorise; far cheaper than copying.
BreakCounts CountBreaks(std::string_view text) {
    BreakCounts counts;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        counts.cr += p[i] == '\r';
        counts.lf += p[i] == '\n';
    }
    for (std::size_t i = 1; i < n; ++i) {
        counts.cr_lf += (p[i - 1] == '\r') & (p[i] == '\n');
    }
    return counts;
}

} // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    const BreakCounts counts = CountBreaks(text);
    const std::size_t lone = (counts.cr - counts.cr_lf) + (counts.lf - counts.cr_lf);
    if (lone == 0) {
        return std::string(text); // already CR LF throughout: the files the program writes
    }
    std::string out(text.size() + lone, '\0');
    char* o = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* brk = detail::FindLineBreak(p, end);
        std::memcpy(o, p, static_cast<std::size_t>(brk - p));
        o += brk - p;
        if (brk == end) {
            break;
        }
        *o++ = '\r';
        *o++ = '\n';
        // CR LF is one break; any other CR or LF is one break of its own.
        p = (*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? brk + 2 : brk + 1;
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p != '\0') {
        const char* stop = detail::FindEntryEnd(p, end);
        lines.emplace_back(p, stop);
        p = stop;
        if (p < end && *p == '\r') {
            ++p;
        }
        if (p < end && *p == '\n') {
            ++p;
        }
    }
    return lines;
}

std::string AppendLine(std::string_view text, std::string_view line) {
    std::string out;
    out.reserve(text.size() + line.size() + 2);
    out.append(text);
    if (text.empty() || text.ends_with(kCrLf)) {
        out.append(line);
        out.append(kCrLf);
    } else {
        out.append(kCrLf);
        out.append(line);
    }
    return out;
}

std::size_t LineCount(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const std::size_t pieces = CountBreaks(text).cr_lf + 1;
    return text.ends_with(kCrLf) ? pieces - 1 : pieces;
}

} // namespace vantorel
