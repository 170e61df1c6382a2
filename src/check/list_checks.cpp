// SPDX-License-Identifier: GPL-3.0-or-later
// A type's list file: its line breaks, a NUL, and each entry against the cheat folder.
//
// Every step is linear in the list: names listed more than once are found in one pass over a
// hash table keyed on their bytes, their spellings that differ only in case in one more over the
// distinct names, and each distinct name is looked up on disk once.
#include "cheat_file.h"
#include "collection_paths.h"
#include "cp1252.h"
#include "display.h"
#include "errors.h"
#include "file_io.h"
#include "finding_text.h"
#include "game_list.h"
#include "line_text.h"
#include "type_checker.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

namespace vantorel::check {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// Entries by a key: an open-addressing table of their indices, with a part of each key's hash
// kept beside it so that most probes compare no keys.
class EntryTable {
public:
    explicit EntryTable(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count) {
            capacity *= 2;
        }
        slots_.assign(capacity, Slot{kNone, 0});
        mask_ = capacity - 1;
    }

    // Asks the processor for the slot a key of `hash` starts at, ahead of its FindOrAdd: a list of
    // millions of names makes each probe a miss of every cache otherwise.
    void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    // The entry already there whose key `same_key` finds equal to `entry`'s, else `entry`, added.
    template <typename SameKey>
    std::uint32_t FindOrAdd(std::uint32_t entry, std::uint64_t hash, SameKey same_key) {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            Slot& s = slots_[slot];
            if (s.entry == kNone) {
                s = Slot{entry, tag};
                return entry;
            }
            if (s.tag == tag && same_key(s.entry)) {
                return s.entry;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t entry;
        std::uint32_t tag;
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// The key under which names share one cheat file: the name folded, each run of "\" and "/" one
// "\", separators at its start dropped (a composed path has its folder's separator before the
// name, and a run counts once), as PathLevels and the folding of each level make them.
void SharedFileKey(std::string_view name, std::string& key) {
    key.clear();
    bool separator = true; // the cheat folder's own separator comes before the name
    for (const char c : name) {
        if (c == '\\' || c == '/') {
            if (!separator) {
                key += '\\';
            }
            separator = true;
            continue;
        }
        separator = false;
        key += static_cast<char>(FoldCaseCp1252(static_cast<unsigned char>(c)));
    }
}

std::string LinesOf(const std::vector<std::uint32_t>& lines) {
    if (lines.size() == 1) {
        return "line " + std::to_string(lines.front());
    }
    std::string out = "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    }
    return out;
}

} // namespace

void TypeChecker::CheckListText() {
    const std::string& bytes = report_.list_bytes;
    const LineBreaks breaks = CountLineBreaks(bytes);
    const int kinds = (breaks.crlf > 0) + (breaks.lone_lf > 0) + (breaks.lone_cr > 0);
    if (kinds > 1) {
        std::string counts;
        const auto add = [&](std::size_t n, std::string_view what) {
            if (n > 0) {
                counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(what);
            }
        };
        add(breaks.crlf, "CR LF");
        add(breaks.lone_lf, "lone LF");
        add(breaks.lone_cr, "lone CR");
        report_.findings.Add(MakeFinding(FindingKind::MixedBreaks,
                                         ShowPath(report_.list_path) + " mixes line breaks: " + counts));
    }

    static_assert(kMaxListBytes <= UINT32_MAX, "an entry's place must fit its 32 bits");
    entries_.reserve(CountEntries(bytes));
    ForEachEntry(bytes, [&](std::size_t begin, std::size_t end) {
        entries_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
    });
    report_.listed = entries_.size();
    nul_ = bytes.find('\0');
    if (nul_ != std::string::npos) {
        report_.list_is_relistable = false;
        const std::size_t line = CountLineBreaks(std::string_view(bytes).substr(0, nul_)).total() + 1;
        // The lines after the one that holds the NUL (further NULs kept as they are): the names
        // the windows never show.
        std::size_t index = 0;
        ForEachLine(bytes, [&](std::size_t begin, std::size_t end) {
            if (++index > line) {
                hidden_.push_back(
                    {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
            }
        });
        std::size_t with_files = 0;
        for (const Entry hidden : hidden_) {
            if (hidden.size > 0) {
                if (DiskEntry* file = Reach(NameOf(hidden))) {
                    file->reached_hidden = true;
                    ++with_files;
                }
            }
        }
        Finding finding = MakeFinding(FindingKind::ListNul,
                                      "line " + std::to_string(line) +
                                          " holds a NUL character: the windows show nothing after it, so it "
                                          "hides the rest of that line and " +
                                          Plural(hidden_.size(), "later line", "later lines") + " (" +
                                          std::to_string(with_files) + " with a cheat file), and adding a " +
                                          "cheat to this list fails");
        finding.lines.push_back(line);
        report_.findings.Add(std::move(finding));
    }
}

// The cheat file a list name reaches, or nothing.
DiskEntry* TypeChecker::Reach(std::string_view name) {
    path_.assign(CheatFolderPrefix(type_)).append(name).append(".vrl");
    const auto hit = tree_->Resolve(PathLevels(path_), prefix_levels_).hit;
    if (!hit) {
        return nullptr;
    }
    DiskEntry& entry = tree_->entry(*hit);
    return entry.kind == EntryKind::File ? &entry : nullptr;
}

void TypeChecker::CheckEntries() {
    const std::size_t n = entries_.size();
    std::size_t named = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (entries_[i].size == 0) {
            report_.findings.AddEmptyEntry(i + 1);
        } else {
            ++named;
        }
    }

    // Each distinct name once, at its first line (`heads`, in line order); the later lines of
    // the same name chained to it.
    std::vector<std::uint32_t> heads;
    heads.reserve(named);
    std::vector<std::uint32_t> exact_next(n, kNone);
    // Each key's hash is made kAhead entries before its probe, and its slot fetched meanwhile.
    constexpr std::size_t kAhead = 16;
    std::array<std::uint64_t, kAhead> ahead{};
    {
        EntryTable table(named);
        std::vector<std::uint32_t> tail(n, kNone);
        const std::hash<std::string_view> hash;
        const auto hash_of = [&](std::size_t k) {
            ahead[k % kAhead] = hash(NameOf(entries_[k]));
            table.Prefetch(ahead[k % kAhead]);
        };
        for (std::size_t k = 0; k < std::min(n, kAhead); ++k) {
            hash_of(k);
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t name_hash = ahead[i % kAhead];
            if (i + kAhead < n) {
                hash_of(i + kAhead);
            }
            if (entries_[i].size == 0) {
                continue;
            }
            const std::string_view name = NameOf(entries_[i]);
            const std::uint32_t head = table.FindOrAdd(
                i, name_hash, [&](std::uint32_t other) { return NameOf(entries_[other]) == name; });
            if (head == i) {
                heads.push_back(i);
                tail[i] = i;
            } else {
                exact_next[tail[head]] = i;
                tail[head] = i;
            }
        }
    }
    // The distinct names that share one cheat file, chained from the first of them.
    std::vector<std::uint32_t> fold_next(n, kNone);
    {
        EntryTable table(heads.size());
        std::vector<std::uint32_t> tail(n, kNone);
        std::string key, other_key;
        const auto hash_of = [&](std::size_t k) {
            SharedFileKey(NameOf(entries_[heads[k]]), key);
            ahead[k % kAhead] = RecordKey(key);
            table.Prefetch(ahead[k % kAhead]);
        };
        for (std::size_t k = 0; k < std::min(heads.size(), kAhead); ++k) {
            hash_of(k);
        }
        for (std::size_t k = 0; k < heads.size(); ++k) {
            const std::uint32_t h = heads[k];
            const std::uint64_t key_hash = ahead[k % kAhead];
            if (k + kAhead < heads.size()) {
                hash_of(k + kAhead);
            }
            SharedFileKey(NameOf(entries_[h]), key);
            const std::uint32_t first = table.FindOrAdd(h, key_hash, [&](std::uint32_t other) {
                SharedFileKey(NameOf(entries_[other]), other_key);
                return other_key == key;
            });
            if (first == h) {
                tail[h] = h;
            } else {
                fold_next[tail[first]] = h;
                tail[first] = h;
            }
        }
    }
    ReportSharedNames(exact_next, heads, fold_next);

    std::vector<std::pair<FolderTree::Hit, std::uint32_t>> reached;
    std::vector<std::string_view> levels;
    for (const std::uint32_t i : heads) {
        const std::string_view name = NameOf(entries_[i]);
        path_.assign(CheatFolderPrefix(type_)).append(name).append(".vrl");
        PathLevels(path_, levels);
        const FolderTree::Resolved resolved = tree_->Resolve(levels, prefix_levels_);
        const std::optional<UnsafeLevel> unsafe = FirstUnsafeLevel(levels);
        const bool safe = !unsafe;
        if (safe && resolved.outside) {
            // The windows may read it through the link; the check does not look outside.
            outside_lines_[{resolved.link.listing, resolved.link.entry}].push_back(i + 1);
            continue;
        }
        const auto& hit = resolved.hit;
        DiskEntry* entry = hit ? &tree_->entry(*hit) : nullptr;
        const bool file = entry != nullptr && entry->kind == EntryKind::File;
        if (file) {
            entry->reached = true;
        }
        if (safe && file) {
            reached.emplace_back(*hit, i + 1); // the usual case: opened below, once per file
        } else if (!safe) {
            report_.findings.AddUnsafeEntry(i + 1, name, file ? tree_->listing(*hit).PathOf(*entry) : "");
        } else if (entry == nullptr) {
            report_.findings.AddMissing(i + 1, name);
        } else {
            report_.findings.AddNotAFile(i + 1, name, tree_->listing(*hit).PathOf(*entry),
                                         entry->kind == EntryKind::Folder);
        }
    }
    CheckReadable(reached);
}

// Names that share one cheat file: each name listed more than once (a duplicate), and each
// group of names that differ only in case or separators (a case duplicate).
void TypeChecker::ReportSharedNames(const std::vector<std::uint32_t>& exact_next,
                                    const std::vector<std::uint32_t>& heads,
                                    const std::vector<std::uint32_t>& fold_next) {
    std::vector<bool> later_spelling(entries_.size(), false);
    for (const std::uint32_t h : heads) {
        if (fold_next[h] != kNone) {
            later_spelling[fold_next[h]] = true;
        }
    }
    std::vector<std::uint32_t> lines;
    const auto lines_of = [&](std::uint32_t head) -> const std::vector<std::uint32_t>& {
        lines.clear();
        for (std::uint32_t k = head; k != kNone; k = exact_next[k]) {
            lines.push_back(k + 1);
        }
        return lines;
    };
    for (const std::uint32_t h : heads) {
        if (exact_next[h] != kNone) {
            report_.findings.AddDuplicate(NameOf(entries_[h]), lines_of(h));
        }
        if (later_spelling[h] || fold_next[h] == kNone) {
            continue;
        }
        Finding finding = MakeFinding(FindingKind::CaseDuplicate, "");
        std::string listed;
        const std::string folded = FoldCaseCp1252(NameOf(entries_[h]));
        bool only_case = true;
        for (std::uint32_t s = h; s != kNone; s = fold_next[s]) {
            const std::string_view spelling = NameOf(entries_[s]);
            finding.names.emplace_back(spelling);
            listed += (listed.empty() ? "" : ", ") + Quoted(spelling) + " (" + LinesOf(lines_of(s)) + ")";
            finding.lines.insert(finding.lines.end(), lines.begin(), lines.end());
            only_case = only_case && FoldCaseCp1252(spelling) == folded;
        }
        std::sort(finding.lines.begin(), finding.lines.end());
        finding.message = listed +
                          (only_case ? " differ only in case"
                                     : " differ only in case or in the separators between their levels") +
                          ": they share one cheat file";
        report_.findings.Add(std::move(finding));
    }
}

// Opens every cheat file a list entry reaches, as the windows would to show it: one that cannot
// be opened is a finding on each line that reaches it.
void TypeChecker::CheckReadable(std::vector<std::pair<FolderTree::Hit, std::uint32_t>>& reached) {
    std::sort(reached.begin(), reached.end(), [](const auto& a, const auto& b) {
        return a.first.listing != b.first.listing ? a.first.listing < b.first.listing
                                                  : a.first.entry < b.first.entry;
    });
    std::optional<FolderChain> folder;
    std::uint32_t folder_listing = kNone;
    for (std::size_t k = 0; k < reached.size(); ++k) {
        const auto [hit, line] = reached[k];
        DiskEntry& entry = tree_->entry(hit);
        const Listing& listing = tree_->listing(hit);
        if (entry.open_error < 0) {
            if (folder_listing != hit.listing) {
                folder = store_.OpenFolder(listing.path);
                folder_listing = hit.listing;
                if (!folder) {
                    throw ScanError(FolderError(listing.path, errno));
                }
            }
            const std::string name(listing.Name(entry));
            int error = 0;
            if (entry.link) {
                const std::optional<StoreEntry> end = store_.Follow(*folder, name, false);
                if (end && end->exists && !end->outside()) {
                    TryOpenForReading(end->folder.fd(), end->name, false, error);
                }
            } else {
                TryOpenForReading(folder->fd(), name, false, error);
            }
            if (error == EMFILE || error == ENFILE || error == ENOMEM) {
                throw ScanError("cannot open " + ShowPath(listing.PathOf(entry)) + ": " +
                                SystemErrorText(error));
            }
            entry.open_error = static_cast<std::int16_t>(error);
        }
        if (entry.open_error > 0) {
            report_.findings.AddUnreadable(line, NameOf(entries_[line - 1]), listing.PathOf(entry),
                                           entry.open_error);
        }
    }
}

} // namespace vantorel::check
