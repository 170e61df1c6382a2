// SPDX-License-Identifier: GPL-3.0-or-later
#include "finding_list.h"

#include "cheat_file.h"
#include "collection_paths.h"
#include "cp1252.h"
#include "display.h"
#include "errors.h"
#include "finding_text.h"

#include <algorithm>
#include <stdexcept>

namespace vantorel::check {

namespace {

// Stores findings as small records whose strings lie end to end in one shared buffer, and makes
// messages and full Finding objects only on request. The compact kinds go through Push, which
// saves the strings with Keep and appends a record; a finding given whole is moved to whole_ and
// its record holds just the index. Readers therefore test kWhole before they interpret a record's
// spans. Sorting moves only the records, so their offsets stay right, but an index taken before a
// sort may then mean another finding.
std::string_view UnlistedText(Unlisted why) {
    switch (why) {
    case Unlisted::No:
        return "";
    case Unlisted::NotUtf8:
        return "its name on disk is not UTF-8, so no list entry can name it";
    case Unlisted::NotCp1252:
        return "its name on disk holds a character that Windows-1252 does not have";
    case Unlisted::HoldsBackslash:
        return "its name on disk holds a \\, which a list entry reads as a folder separator";
    case Unlisted::InClash:
        return "its name differs from another only in case";
    case Unlisted::EmptyName:
        return "its game name is empty";
    case Unlisted::ListHoldsNul:
        return "the list holds a NUL character";
    }
    return "";
}

std::string Line(std::size_t line) {
    return "line " + std::to_string(line);
}

} // namespace

// Returns offsets and not pointers, so a span stays right when text_ grows and moves its storage.
FindingList::Span FindingList::Keep(std::string_view text) {
    // Offsets and sizes are held in 32 bits. The check comes before the append, so a throw leaves
    // text_ as it was and no offset can wrap round.
    if (text_.size() + text.size() > UINT32_MAX) {
        throw std::length_error("too many findings");
    }
    const Span span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
    text_.append(text);
    return span;
}

// The returned reference is good only until the next Push, which may move the records; callers
// fill in detail and flags at once.
FindingList::Record& FindingList::Push(FindingKind kind, std::size_t line, std::string_view name,
                                       std::string_view path) {
    // Both strings are kept before the record is added, so a length error from Keep leaves no
    // half-filled record behind.
    const Span kept_name = Keep(name);
    const Span kept_path = Keep(path);
    Record& record = records_.emplace_back();
    record.kind = kind;
    record.line = static_cast<std::uint32_t>(line);
    record.name = kept_name;
    record.second = kept_path;
    return record;
}

void FindingList::Add(Finding finding) {
    // The first line becomes the sort key of SortByLine; a finding without lines gets 0 and sorts
    // ahead of the numbered ones.
    Record& record = Push(finding.kind, finding.lines.empty() ? 0 : finding.lines.front());
    record.flags = kWhole;
    // The index is taken before push_back, so it is the slot the finding is about to fill. Kind
    // and line were read earlier because the move below may empty the finding.
    record.name.at = static_cast<std::uint32_t>(whole_.size());
    whole_.push_back(std::move(finding));
}

void FindingList::AddEmptyEntry(std::size_t line) {
    Push(FindingKind::EmptyEntry, line);
}

void FindingList::AddMissing(std::size_t line, std::string_view name) {
    // No path is stored and detail stays 0, which tells the readers to compose the path from the
    // name with ExpectedPath. This saves the path's bytes for each missing cheat, but path() gives
    // an empty view for such a record.
    Push(FindingKind::Missing, line, name);
}

void FindingList::AddNotAFile(std::size_t line, std::string_view name, std::string_view path, bool folder) {
    Record& record = Push(FindingKind::Missing, line, name, path);
    // A nonzero detail sets this apart from a plain missing file: the message and the Finding then
    // use the stored path in place of a composed one.
    record.detail = folder ? kFolder : kNotAFile;
}

void FindingList::AddUnreadable(std::size_t line, std::string_view name, std::string_view path, int error) {
    Record& record = Push(FindingKind::Unreadable, line, name, path);
    // The error number has to fit one byte: 13 is kept as it is, while 300 would become 255 where
    // a plain cast would turn it into 44.
    record.detail = static_cast<std::uint8_t>(std::clamp(error, 0, 255));
}

void FindingList::AddUnsafeEntry(std::size_t line, std::string_view name, std::string_view path) {
    Push(FindingKind::UnsafeName, line, name, path);
}

void FindingList::AddUnsafeFile(std::string_view path, std::string_view game) {
    Push(FindingKind::UnsafeName, 0, game, path);
}

void FindingList::AddOrphan(std::string_view path, std::optional<std::string_view> game, Unlisted why) {
    // An absent game and an empty one both store a span of size 0, so the kNamed flag below is
    // what tells them apart.
    Record& record = Push(FindingKind::Orphan, 0, game.value_or(""), path);
    record.detail = static_cast<std::uint8_t>(why);
    // A named orphan that may be listed gets 8 | 2 = 10; one with a name but a reason against
    // listing gets 8 alone.
    record.flags = static_cast<std::uint8_t>((game ? kNamed : 0) | (why == Unlisted::No ? kRelistable : 0));
}

void FindingList::AddDuplicate(std::string_view name, std::span<const std::uint32_t> lines) {
    // The span must not be empty, since its first line is read here as the sort key.
    Record& record = Push(FindingKind::Duplicate, lines.front(), name);
    record.second = {static_cast<std::uint32_t>(lines_.size()), static_cast<std::uint32_t>(lines.size())};
    lines_.insert(lines_.end(), lines.begin(), lines.end());
}

// The four containers are emptied together because records hold positions in the other three. The
// type and cheat folder stay, so the list can be filled again.
void FindingList::clear() {
    records_.clear();
    text_.clear();
    lines_.clear();
    whole_.clear();
}

bool FindingList::relistable(std::size_t index) const {
    const Record& r = records_[index];
    return (r.flags & kWhole) != 0 ? whole_[r.name.at].relistable : (r.flags & kRelistable) != 0;
}

bool FindingList::mended(std::size_t index) const {
    const Record& r = records_[index];
    return (r.flags & kWhole) != 0 ? whole_[r.name.at].mended : (r.flags & kMended) != 0;
}

std::string_view FindingList::not_relistable_because(std::size_t index) const {
    const Record& r = records_[index];
    if ((r.flags & kWhole) != 0) {
        return whole_[r.name.at].not_relistable_because;
    }
    // Only an orphan's detail is an Unlisted value; in an Unreadable record the same byte is an
    // error number, so the kind must be tested before the cast.
    return r.kind == FindingKind::Orphan ? UnlistedText(static_cast<Unlisted>(r.detail)) : "";
}

std::string_view FindingList::name(std::size_t index) const {
    const Record& r = records_[index];
    if ((r.flags & kWhole) != 0) {
        const Finding& f = whole_[r.name.at];
        return f.names.empty() ? std::string_view() : std::string_view(f.names.front());
    }
    // The view points into text_, so adding a finding or clearing the list can leave it dangling.
    return View(r.name);
}

std::string_view FindingList::path(std::size_t index) const {
    return PathKey(records_[index]);
}

void FindingList::SetMended(std::size_t index) {
    Record& r = records_[index];
    if ((r.flags & kWhole) != 0) {
        whole_[r.name.at].mended = true;
    } else {
        r.flags |= kMended;
    }
}

void FindingList::Refuse(std::size_t index, std::string because) {
    Record& r = records_[index];
    // A compact record has no room for free text: its reason is derived from a code. Only a
    // finding stored whole can take a new one.
    if ((r.flags & kWhole) == 0) {
        throw std::logic_error("only a whole finding can be refused");
    }
    whole_[r.name.at].relistable = false;
    whole_[r.name.at].not_relistable_because = std::move(because);
}

std::string FindingList::ExpectedPath(std::string_view name) const {
    // Either separator sends the name the long way, as does an empty name. That way reads type_,
    // so the list must have been built with a type.
    if (!name.empty() && name.find_first_of("\\/") == std::string_view::npos) {
        return Join(cheat_folder_, Cp1252ToUtf8(name) + ".vrl"); // one level: the usual name
    }
    const std::string path = CheatFileName(*type_, name);
    const std::vector<std::string_view> levels = PathLevels(path);
    std::string native = cheat_folder_;
    // The leading levels of the composed path are skipped because cheat_folder_ already stands for
    // them. With a two-level prefix and a four-level path, only levels 2 and 3 are converted and
    // joined. The levels are views into path, which must outlive the loop.
    for (std::size_t i = PathLevels(CheatFolderPrefix(*type_)).size(); i < levels.size(); ++i) {
        native = Join(native, Cp1252ToUtf8(levels[i]));
    }
    return native;
}

std::string_view FindingList::PathKey(const Record& r) const {
    if ((r.flags & kWhole) != 0) {
        const Finding& f = whole_[r.name.at];
        return f.paths.empty() ? std::string_view() : std::string_view(f.paths.front());
    }
    // A duplicate has no path, and its second span would pick unrelated text or run past the end
    // if it were read as one.
    return r.kind == FindingKind::Duplicate ? std::string_view() : View(r.second);
}

void FindingList::AppendMessage(std::string& out, std::size_t index) const {
    const Record& r = records_[index];
    if ((r.flags & kWhole) != 0) {
        out += whole_[r.name.at].message;
        return;
    }
    const std::string_view name = View(r.name);
    // The reason is worked out again from the name when the message is made, so the record need
    // not store it. The result is a string of its own and outlives the local path.
    const auto unsafe_reason = [&](std::string_view game) {
        const std::string path = CheatFileName(*type_, game); // the level below is a view into it
        const std::optional<UnsafeLevel> unsafe = FirstUnsafeLevel(path);
        return unsafe ? UnsafeReason(*unsafe) : std::string("it is refused");
    };
    switch (r.kind) {
    case FindingKind::EmptyEntry:
        out += Line(r.line) + " is empty";
        return;
    case FindingKind::Missing:
        out += Line(r.line);
        out += ' ';
        out += Quoted(name);
        if (r.detail == 0) {
            out += ": no cheat file ";
            out += ShowPath(ExpectedPath(name));
        } else {
            out += ": its cheat file " + ShowPath(View(r.second)) + " is " +
                   (r.detail == kFolder ? "a folder" : "not a readable file");
        }
        return;
    case FindingKind::Unreadable:
        out += Line(r.line) + " " + Quoted(name) + ": its cheat file " + ShowPath(View(r.second)) +
               " cannot be read (" + SystemErrorText(r.detail) + "), so the windows cannot show it";
        return;
    case FindingKind::UnsafeName:
        if (r.line != 0) {
            out += Line(r.line) + " " + Quoted(name) + ": the safe-name rule refuses this name (" +
                   unsafe_reason(name) + "), so the windows cannot read its cheat";
            // A path is present only when the refused entry reaches a file anyway; it is then put
            // at the end of the sentence.
            if (r.second.size != 0) {
                out += " " + ShowPath(View(r.second));
            }
        } else {
            out += ShowPath(View(r.second)) + ": the safe-name rule refuses its game name " + Quoted(name) +
                   " (" + unsafe_reason(name) + "), and no list entry reaches it";
        }
        return;
    case FindingKind::Orphan:
        out += ShowPath(View(r.second));
        out += (r.flags & kNamed) != 0 ? ": game " + Quoted(name) + " is not listed"
                                       : ": no list entry can reach it";
        return;
    case FindingKind::Duplicate: {
        out += Quoted(name) + " is listed " + std::to_string(r.second.size) + " times: lines ";
        for (std::uint32_t k = 0; k < r.second.size; ++k) {
            out += (k == 0 ? "" : ", ") + std::to_string(lines_[r.second.at + k]);
        }
        return;
    }
    // The other kinds have no compact form: they come in through Add and were answered from whole_
    // above.
    default:
        return;
    }
}

// Builds a new object on each call, so changing the result does not change the list; SetMended and
// Refuse do that. Compact kinds leave command empty.
Finding FindingList::operator[](std::size_t index) const {
    const Record& r = records_[index];
    if ((r.flags & kWhole) != 0) {
        return whole_[r.name.at];
    }
    Finding f;
    f.kind = r.kind;
    AppendMessage(f.message, index);
    f.relistable = relistable(index);
    f.mended = mended(index);
    f.not_relistable_because = std::string(not_relistable_because(index));
    const std::string_view name = View(r.name);
    switch (r.kind) {
    case FindingKind::EmptyEntry:
        f.lines = {r.line};
        // One empty name, not an empty list: the entry exists and its name is "".
        f.names = {""};
        break;
    case FindingKind::Missing:
    case FindingKind::Unreadable:
        f.lines = {r.line};
        f.names = {std::string(name)};
        // The path is composed only when none was stored, which is the same test that
        // AppendMessage makes, so message and path agree.
        f.paths = {r.kind == FindingKind::Missing && r.detail == 0 ? ExpectedPath(name)
                                                                   : std::string(View(r.second))};
        break;
    case FindingKind::UnsafeName:
        if (r.line != 0) {
            f.lines = {r.line};
        }
        f.names = {std::string(name)};
        if (r.second.size != 0) {
            f.paths = {std::string(View(r.second))};
        }
        break;
    case FindingKind::Orphan:
        if ((r.flags & kNamed) != 0) {
            f.names = {std::string(name)};
        }
        f.paths = {std::string(View(r.second))};
        break;
    case FindingKind::Duplicate:
        for (std::uint32_t k = 0; k < r.second.size; ++k) {
            f.lines.push_back(lines_[r.second.at + k]);
            f.names.emplace_back(name);
        }
        break;
    default:
        break;
    }
    return f;
}

// Needs from <= to <= size(). Equal lines fall back on the order of the FindingKind enumerators,
// so moving an enumerator changes the order of reports.
void FindingList::SortByLine(std::size_t from, std::size_t to) {
    const auto by_line = [](const Record& a, const Record& b) {
        return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    };
    const auto first = records_.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = records_.begin() + static_cast<std::ptrdiff_t>(to);
    // The check costs one pass and spares the sort, with its temporary buffer, when the records
    // are already in order. Stability keeps findings with equal keys in the order they were added.
    if (!std::is_sorted(first, last, by_line)) {
        std::stable_sort(first, last, by_line);
    }
}

void FindingList::SortByPath(std::size_t from) {
    // Keys are views into text_ or whole_, neither of which the sort touches, so they stay valid
    // while records move. Findings without a stored path have an empty key and come first.
    const auto by_path = [this](const Record& a, const Record& b) {
        const std::string_view pa = PathKey(a), pb = PathKey(b);
        return pa != pb ? pa < pb : a.kind < b.kind;
    };
    const auto first = records_.begin() + static_cast<std::ptrdiff_t>(from);
    if (!std::is_sorted(first, records_.end(), by_path)) {
        std::stable_sort(first, records_.end(), by_path);
    }
}

} // namespace vantorel::check
