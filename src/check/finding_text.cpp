// SPDX-License-Identifier: GPL-3.0-or-later
#include "finding_text.h"

#include "display.h"

#include <unistd.h>

namespace vantorel::check {

namespace {

// What a symbolic link holds, as `ls -l` shows it.
std::string LinkText(const std::string& path) {
    // readlink adds no terminating NUL and cuts a longer target at the buffer size without an
    // error, so the returned count alone gives the length. A failure returns -1 and ends as an
    // empty text. A relative path is resolved against the current directory.
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return target;
}

} // namespace

// Sets only kind and message; lines, paths and the relist fields keep their defaults until the
// caller fills them.
Finding MakeFinding(FindingKind kind, std::string message) {
    Finding finding;
    finding.kind = kind;
    finding.message = std::move(message);
    return finding;
}

std::string JoinShown(const std::vector<std::string>& paths) {
    std::string out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The last path is joined by "and", the ones before it by commas: a; a and b; a, b and c.
        // The first test comes before the last one, so a single path gets no joining word.
        out += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + ShowPath(paths[i]);
    }
    return out;
}

std::string LinesText(const std::vector<std::size_t>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    }
    return out;
}

std::string UnsafeReason(const UnsafeLevel& unsafe) {
    switch (unsafe.reason) {
    case UnsafeLevel::Reason::ParentFolder:
        return "a level is .., which leads to the folder above";
    case UnsafeLevel::Reason::SameFolder:
        return "a level is ., which names its own folder";
    case UnsafeLevel::Reason::ControlCharacter:
        return "it holds a control character, which Windows cannot store";
    case UnsafeLevel::Reason::ForbiddenCharacter:
        // The character is made into a string first, because adding a char to a literal would move
        // a pointer and not append.
        return "it holds the character " + std::string(1, unsafe.character) + ", which Windows cannot store";
    case UnsafeLevel::Reason::EndsInDot:
        return "a level ends in a dot, which Windows cannot store";
    case UnsafeLevel::Reason::EndsInSpace:
        return "a level ends in a space, which Windows cannot store";
    case UnsafeLevel::Reason::ReservedDeviceName:
        // Only the part before the first dot is shown: a level CON.vrl is reported as CON. Without
        // a dot, find returns npos and substr takes the whole level. The part goes through
        // ShowName, as it is Windows-1252 text.
        return ShowName(unsafe.level.substr(0, unsafe.level.find('.'))) +
               " is a reserved device name on Windows";
    }
    // Reached only by a value outside the enumerators handled above, and worded like the fallback
    // in AppendMessage.
    return "it is refused";
}

// The members are indexes into listing.entries, and the finding's paths follow their order. The
// message is written after the loop because it names all the paths and then those the list
// reaches.
Finding CaseClashOf(const Listing& listing, const std::vector<std::uint32_t>& members, std::string_view what,
                    std::string_view consequence) {
    Finding finding = MakeFinding(FindingKind::CaseClash, "");
    std::vector<std::string> reached;
    for (const std::uint32_t i : members) {
        finding.paths.push_back(listing.PathOf(listing.entries[i]));
        if (listing.entries[i].reached) {
            // Copies the path just added, so both lists spell it alike.
            reached.push_back(finding.paths.back());
        }
    }
    finding.message = std::string(what) + " " + JoinShown(finding.paths) +
                      " differ only in case: where case is ignored only one of them can exist";
    // A consequence given by the caller replaces the sentence on what the list reaches; the two
    // are never both shown.
    if (!consequence.empty()) {
        finding.message += "; " + std::string(consequence);
    } else if (!reached.empty()) {
        finding.message += "; the list reaches " + JoinShown(reached);
    } else {
        finding.message += "; the list reaches none of them";
    }
    return finding;
}

Finding OutsideLinkOf(const std::string& path, std::string_view consequence,
                      const std::vector<std::size_t>& lines) {
    // The target is read from disk while the message is made, and passes through ShowPath because
    // a link can hold control characters or bytes that are not UTF-8.
    Finding finding = MakeFinding(FindingKind::OutsideLink,
                                  ShowPath(path) + " is a link that leads out of the collection (to " +
                                      ShowPath(LinkText(path)) + "): " + std::string(consequence));
    finding.paths.push_back(path);
    // Add later takes the first of these lines as the sort key, so the caller's order matters.
    finding.lines = lines;
    if (!lines.empty()) {
        finding.message += "; " + std::string(lines.size() == 1 ? "line " : "lines ") + LinesText(lines) +
                           (lines.size() == 1 ? " reaches" : " reach") + " through it";
    }
    return finding;
}

// The folder flag switches four phrases together, since a linked folder affects the cheats under
// it and a linked file only the one of its name. The last clause is added only when no entry
// reaches the link.
Finding MisplacedLinkOf(const std::string& path, const std::string& leads_to, bool folder, bool reached) {
    Finding finding = MakeFinding(
        FindingKind::MisplacedLink,
        ShowPath(path) + " is a link to " + ShowPath(leads_to) + ", where no cheat is written (" +
            (folder ? "it is not under Cheats" : "it is a list file, not under Cheats, or not named .vrl") +
            "): the windows read " + (folder ? "through it" : "it") + ", but adding a cheat " +
            (folder ? "under it" : "of its name") + " fails" + (reached ? "" : "; no list entry reaches it"));
    // The link comes before its target because FindingList uses the first path as the finding's
    // path and sort key.
    finding.paths = {path, leads_to};
    return finding;
}

Finding ListAmongCheatsOf(const std::string& path, const std::string& leads_to) {
    Finding finding = MakeFinding(FindingKind::MisplacedLink,
                                  ShowPath(path) + " is a link to " + ShowPath(leads_to) +
                                      ", under Cheats, where no list is written: the windows read it, but "
                                      "adding a cheat of this type fails");
    // Same order as in MisplacedLinkOf: the link itself first, so both forms sort by where the
    // link lies.
    finding.paths = {path, leads_to};
    return finding;
}

// The switch has no default label, which lets a compiler warn when a new kind lacks a tag. The
// tags are part of the --json output, so changing one changes what its readers see.
std::string_view KindTag(FindingKind kind) {
    switch (kind) {
    case FindingKind::ListNul:
        return "nul";
    case FindingKind::MixedBreaks:
        return "mixed-breaks";
    case FindingKind::EmptyEntry:
        return "empty-entry";
    case FindingKind::UnsafeName:
        return "unsafe-name";
    case FindingKind::Missing:
        return "missing";
    case FindingKind::Unreadable:
        return "unreadable";
    case FindingKind::Duplicate:
        return "duplicate";
    case FindingKind::CaseDuplicate:
        return "case-duplicate";
    case FindingKind::CaseClash:
        return "case-clash";
    case FindingKind::Orphan:
        return "orphan";
    case FindingKind::OutsideLink:
        return "outside-link";
    case FindingKind::MisplacedLink:
        return "misplaced-link";
    case FindingKind::TempFile:
        return "temp-file";
    case FindingKind::BackupFile:
        return "backup-file";
    }
    // Serves only a value that matches no enumerator, so that the tag is never empty.
    return "?";
}

// A new kind needs a case here as well as in KindTag; without one its meaning comes out as an
// empty text.
std::string_view KindMeaning(FindingKind kind) {
    switch (kind) {
    case FindingKind::ListNul:
        return "a list file holds a NUL character: the names after it are hidden";
    case FindingKind::MixedBreaks:
        return "a list file mixes CR LF with lone LF or CR line breaks";
    case FindingKind::EmptyEntry:
        return "a list file holds an empty line";
    case FindingKind::UnsafeName:
        return "a name the program refuses, and why";
    case FindingKind::Missing:
        return "a listed game has no cheat file";
    case FindingKind::Unreadable:
        return "a listed game's cheat file cannot be opened for reading";
    case FindingKind::Duplicate:
        return "a name listed more than once";
    case FindingKind::CaseDuplicate:
        return "listed names that differ only in case: they share one cheat file";
    case FindingKind::CaseClash:
        return "files or folders that differ only in case";
    case FindingKind::Orphan:
        return "a cheat file that no list entry reaches";
    case FindingKind::OutsideLink:
        return "a symbolic link that leads out of the collection";
    case FindingKind::MisplacedLink:
        return "a link that leads where the program writes no cheat";
    case FindingKind::TempFile:
        return "the temporary file of a write that did not finish";
    case FindingKind::BackupFile:
        return "the old cheat that an add kept when it did not finish, and the command that deals with it";
    }
    return "";
}

} // namespace vantorel::check
