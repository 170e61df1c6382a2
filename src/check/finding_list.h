// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's findings: their kinds, a finding as shown, and the compact list a report keeps
// them in.
#pragma once

#include "machine_type.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

// Kinds of findings, in the order a type's report lists them when they share a line.
enum class FindingKind : std::uint8_t {
    ListNul,       // the list holds a NUL: the names after it are hidden
    MixedBreaks,   // the list mixes CR LF, lone LF and lone CR line breaks
    EmptyEntry,    // an empty list entry
    UnsafeName,    // a listed name, or a cheat file's name on disk, refused by the safe-name rule
    Missing,       // a listed game whose cheat file is missing
    Unreadable,    // a listed game whose cheat file is there but cannot be opened for reading
    Duplicate,     // a name listed more than once
    CaseDuplicate, // several listed names that differ only in case (or "\" against "/")
    CaseClash,     // several files or folders that differ only in case
    Orphan,        // a cheat file that no list entry reaches
    OutsideLink,   // a symbolic link that leads out of the collection: not followed
    MisplacedLink, // a cheat linked where no cheat is written, or a list among the cheats: adds fail
    TempFile,      // a temporary file that an interrupted write left behind
    BackupFile,    // the old cheat that an interrupted add kept while it replaced it
};

// Every kind, in that order.
inline constexpr std::array<FindingKind, 14> kFindingKinds = {
    FindingKind::ListNul,   FindingKind::MixedBreaks, FindingKind::EmptyEntry,  FindingKind::UnsafeName,
    FindingKind::Missing,   FindingKind::Unreadable,  FindingKind::Duplicate,   FindingKind::CaseDuplicate,
    FindingKind::CaseClash, FindingKind::Orphan,      FindingKind::OutsideLink, FindingKind::MisplacedLink,
    FindingKind::TempFile,  FindingKind::BackupFile,
};

// The stable tag of a kind, as printed and in --json: "nul", "mixed-breaks", "empty-entry",
// "unsafe-name", "missing", "unreadable", "duplicate", "case-duplicate", "case-clash", "orphan",
// "outside-link", "misplaced-link", "temp-file", "backup-file".
std::string_view KindTag(FindingKind kind);

// One sentence on what the kind means, for --help.
std::string_view KindMeaning(FindingKind kind);

// A finding as shown, every text of it made.
struct Finding {
    FindingKind kind = FindingKind::Missing;
    std::string message;            // one line of UTF-8 text, names shown with controls escaped
    std::vector<std::size_t> lines; // list file lines (from 1) it is about
    std::vector<std::string> names; // game names, Windows-1252 as in the list or derived from disk
    std::vector<std::string> paths; // paths on disk (native, relative to the collection folder)

    // Orphans: whether --relist may append `names[0]`, and why not. Temporary files: whether
    // --relist may remove it (it has not been modified for ten minutes), and why not.
    bool relistable = false;
    std::string not_relistable_because;
    // Mended by --relist: an orphan appended to its list, mixed line breaks that the rewrite
    // of the list made CR LF throughout, or a temporary file removed.
    bool mended = false;
    // Backup files: the shell command, run in the collection folder, that deals with the backup
    // safely (removes it, puts it back, or keeps it beside its cheat); empty when none can be given.
    std::string command;
};

// Why --relist leaves an orphan unlisted.
enum class Unlisted : std::uint8_t {
    No,             // it may be listed
    NotUtf8,        // its name on disk (or a folder's above it) is not UTF-8
    NotCp1252,      // that name holds a character Windows-1252 does not have
    HoldsBackslash, // that name holds a "\", which a list entry reads as a separator
    InClash,        // it, or a folder above it, differs from another only in case
    EmptyName,      // its game name is empty
    ListHoldsNul,   // the list holds a NUL
};

// The findings of one machine type (or of the collection as a whole), in report order.
//
// A collection can hold millions of findings of a few kinds (a list whose cheats are gone, a
// folder of unlisted cheats): those are kept as a few numbers and their names, some 30 bytes
// beside the names, and their texts are made only when they are shown. Findings of the other
// kinds are kept whole.
class FindingList {
public:
    FindingList() = default;
    // `type` and `cheat_folder` (native path) are what the texts of the type's findings name.
    FindingList(TMachineType type, std::string cheat_folder)
        : type_(type), cheat_folder_(std::move(cheat_folder)) {}

    void Add(Finding finding);
    void AddEmptyEntry(std::size_t line);
    // A listed name with no cheat file: its path is the one the name composes.
    void AddMissing(std::size_t line, std::string_view name);
    // A listed name whose cheat path `path` is a folder, or something else that is no file.
    void AddNotAFile(std::size_t line, std::string_view name, std::string_view path, bool folder);
    void AddUnreadable(std::size_t line, std::string_view name, std::string_view path, int error);
    // A listed name the safe-name rule refuses; `path`: the file it reaches anyway, or "".
    void AddUnsafeEntry(std::size_t line, std::string_view name, std::string_view path);
    // A cheat file whose game name the safe-name rule refuses.
    void AddUnsafeFile(std::string_view path, std::string_view game);
    // A cheat file no entry reaches; `game` empty when no entry could name it (`why` says why).
    void AddOrphan(std::string_view path, std::optional<std::string_view> game, Unlisted why);
    // A name listed on each of `lines` (at least two).
    void AddDuplicate(std::string_view name, std::span<const std::uint32_t> lines);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    void clear();
    Finding operator[](std::size_t index) const;

    FindingKind kind(std::size_t index) const { return records_[index].kind; }
    bool relistable(std::size_t index) const;
    bool mended(std::size_t index) const;
    std::string_view not_relistable_because(std::size_t index) const;
    // The first game name (an orphan's) and the first path (a temporary file's).
    std::string_view name(std::size_t index) const;
    std::string_view path(std::size_t index) const;
    void SetMended(std::size_t index);
    // A whole finding may be mended no more, for `because`.
    void Refuse(std::size_t index, std::string because);

    // Appends the finding's message to `out`.
    void AppendMessage(std::string& out, std::size_t index) const;

    // Sorts [from, to) by first line, then kind; [from, size()) by first path, then kind.
    void SortByLine(std::size_t from, std::size_t to);
    void SortByPath(std::size_t from);

    class Iterator {
    public:
        using value_type = Finding;
        using reference = Finding;
        using pointer = void;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        Iterator(const FindingList* list, std::size_t index) : list_(list), index_(index) {}
        Finding operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const FindingList* list_;
        std::size_t index_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, records_.size()}; }

private:
    struct Span {
        std::uint32_t at = 0, size = 0;
    };
    struct Record {
        std::uint32_t line = 0; // the first list line, 0 for none
        Span name;              // in text_; for a whole finding, `name.at` is its index in whole_
        Span second;            // a path in text_; for a duplicate, its lines in lines_
        FindingKind kind = FindingKind::Missing;
        std::uint8_t detail = 0; // which sentence of the kind, or an errno, or an Unlisted
        std::uint8_t flags = 0;
    };
    static constexpr std::uint8_t kWhole = 1, kRelistable = 2, kMended = 4, kNamed = 8;
    static constexpr std::uint8_t kFolder = 1, kNotAFile = 2; // details of Missing

    Span Keep(std::string_view text);
    std::string_view View(Span span) const { return std::string_view(text_).substr(span.at, span.size); }
    // A new record of the kind, with the name and the path kept in text_.
    Record& Push(FindingKind kind, std::size_t line, std::string_view name = {}, std::string_view path = {});
    std::string ExpectedPath(std::string_view name) const;
    std::string_view PathKey(const Record& record) const;

    std::optional<TMachineType> type_;
    std::string cheat_folder_;
    std::vector<Record> records_;
    std::string text_;
    std::vector<std::uint32_t> lines_;
    std::vector<Finding> whole_;
};

} // namespace vantorel::check
