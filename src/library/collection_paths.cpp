// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_paths.h"

#include "cp1252.h"

#include <algorithm>
#include <array>
#include <random>

namespace vantorel {

namespace {

// Turns composed paths into levels, judges each level against the names Windows could store, and
// builds and reads back the names of the hidden files a write leaves. PathLevels yields views into
// the caller's string, and FirstUnsafeLevel walks them and stops at the first refusal, so that
// string must outlive both results. NewBackupName extends what NewLeftoverName makes, while
// LeftoverKindOf and BackupRecordOf read the same layout back by fixed offsets. The prefix, the
// number of random letters and the four-byte suffixes must therefore change together.
constexpr std::string_view kLeftoverStart = ".vantorel-";
constexpr int kRandomLetters = 6;

void AppendHex(std::string& out, std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Starts at the top four bits and keeps leading zeros, so 0x2A becomes fourteen zeros and
    // "2a". BackupRecordOf relies on this fixed width.
    for (int shift = 60; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

// Exactly 16 lower-case hex digits, as AppendHex writes them.
bool ParseHex(std::string_view digits, std::uint64_t& value) {
    value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return false;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    // The length is tested last: a longer input merely shifts high bits out of `value`, which
    // means something only when the result is true.
    return digits.size() == 16;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows reserves these names for devices in every folder, in any case, alone or before an
// extension, and ignores spaces at the end of the stem ("CON .txt" is CON). The digits of COM and
// LPT include 0 and the superscripts ¹ ² ³ (bytes B9, B2, B3).
bool IsReservedDeviceName(std::string_view level) {
    // Cuts at the first dot, so "con.tar.gz" is judged as "con"; without a dot the whole level is
    // the stem.
    std::string_view raw = level.substr(0, level.find('.'));
    while (raw.ends_with(' ')) {
        raw.remove_suffix(1);
    }
    if (raw.size() < 3 || raw.size() > 7) {
        return false; // no device name is so short or so long: nothing to fold
    }
    std::string stem = FoldCaseCp1252(raw);
    while (stem.ends_with(' ')) {
        stem.pop_back();
    }
    static constexpr std::array<std::string_view, 6> kPlain = {"con", "prn",    "aux",
                                                               "nul", "conin$", "conout$"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) {
        return true;
    }
    // Exactly four bytes, so "com1" is reserved but "com" and "com10" are not; the size test also
    // keeps stem[3] in range.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           ((stem[3] >= '0' && stem[3] <= '9') ||
            std::string_view("\xB9\xB2\xB3").find(stem[3]) != std::string_view::npos);
}

// Why `level` may not be stored, or nothing when it may.
std::optional<UnsafeLevel::Reason> UnsafeReasonOf(std::string_view level, char& character) {
    using Reason = UnsafeLevel::Reason;
    // The two dot names come first, or the test for a final dot below would claim them and report
    // the wrong reason.
    if (level == "..") {
        return Reason::ParentFolder;
    }
    if (level == ".") {
        return Reason::SameFolder;
    }
    for (const char c : level) {
        // Without the cast, a signed char would make every byte from 0x80 up negative, and
        // accented letters would count as control characters.
        if (static_cast<unsigned char>(c) < 32) {
            character = c;
            return Reason::ControlCharacter;
        }
        if (std::string_view("?*:\"<>|").find(c) != std::string_view::npos) {
            character = c;
            return Reason::ForbiddenCharacter;
        }
    }
    if (level.ends_with('.')) {
        return Reason::EndsInDot;
    }
    if (level.ends_with(' ')) {
        return Reason::EndsInSpace;
    }
    if (IsReservedDeviceName(level)) {
        return Reason::ReservedDeviceName;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string_view> PathLevels(std::string_view composed) {
    std::vector<std::string_view> levels;
    PathLevels(composed, levels);
    return levels;
}

void PathLevels(std::string_view composed, std::vector<std::string_view>& levels) {
    // Clearing leaves the vector's capacity in place, which is what lets a caller reuse it over
    // many paths.
    levels.clear();
    std::size_t i = 0;
    while (i < composed.size()) {
        while (i < composed.size() && IsSeparator(composed[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < composed.size() && !IsSeparator(composed[i])) {
            ++i;
        }
        // Separators at the start or end give no empty level: "/Cheats//PC/" is "Cheats" and "PC",
        // and a path of separators alone has no levels.
        if (i > start) {
            levels.push_back(composed.substr(start, i - start));
        }
    }
}

std::optional<UnsafeLevel> FirstUnsafeLevel(std::string_view composed) {
    // The temporary vector may die here, because the returned `level` points into `composed`, not
    // into the vector.
    return FirstUnsafeLevel(PathLevels(composed));
}

std::optional<UnsafeLevel> FirstUnsafeLevel(const std::vector<std::string_view>& levels) {
    for (const std::string_view level : levels) {
        char character = '\0';
        if (const auto reason = UnsafeReasonOf(level, character)) {
            return UnsafeLevel{level, *reason, character};
        }
    }
    return std::nullopt;
}

bool IsCheatFileName(std::string_view cp1252) {
    // The size test keeps the subtraction from wrapping on short names; ".vrl" by itself passes.
    return cp1252.size() >= 4 && FoldCaseCp1252(cp1252.substr(cp1252.size() - 4)) == ".vrl";
}

std::string Join(const std::string& folder, std::string_view name) {
    // Without this case a name in the working folder would become "/name", an absolute path.
    if (folder.empty()) {
        return std::string(name);
    }
    return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

NativeSplit SplitNativePath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    // A slash at position 0 is the root folder itself, which an empty substring would lose. A path
    // ending in "/" gives an empty name.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string NewLeftoverName(LeftoverKind kind) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded at the thread's first call, so concurrent callers need no
    // lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name(kLeftoverStart);
    for (int i = 0; i < kRandomLetters; ++i) {
        name += kLetters[pick(generator)];
    }
    name += kind == LeftoverKind::Temp ? ".tmp" : ".bak";
    return name;
}

std::string NewBackupName(const BackupRecord& record) {
    std::string name = NewLeftoverName(LeftoverKind::Backup);
    name.resize(name.size() - 4); // ".bak" goes back on after the record
    // The order of the two keys must match the `keys` array in BackupRecordOf, as nothing in the
    // name tells them apart.
    for (const std::uint64_t key : {record.cheat_name, record.new_text}) {
        name += '-';
        AppendHex(name, key);
    }
    return name + ".bak";
}

std::optional<BackupRecord> BackupRecordOf(std::string_view name) {
    // ".vantorel-" 6 letters, then "-" and 16 hex digits twice, then ".bak"
    constexpr std::size_t kKeys = kLeftoverStart.size() + kRandomLetters;
    // A dash and 16 digits. With 10 bytes of prefix, 6 letters, two fields and the suffix, a name
    // with a record is 10 + 6 + 34 + 4 = 54 bytes long.
    constexpr std::size_t kField = 17;
    if (LeftoverKindOf(name) != LeftoverKind::Backup || name.size() != kKeys + 2 * kField + 4) {
        return std::nullopt;
    }
    BackupRecord record;
    std::uint64_t* keys[] = {&record.cheat_name, &record.new_text};
    for (std::size_t k = 0; k < 2; ++k) {
        // The fields start at bytes 16 and 33; the length test above guarantees that both are
        // complete.
        const std::string_view field = name.substr(kKeys + kField * k, kField);
        if (field[0] != '-' || !ParseHex(field.substr(1), *keys[k])) {
            return std::nullopt;
        }
    }
    return record;
}

std::uint64_t RecordKey(std::string_view bytes, std::uint64_t key) {
    for (const char c : bytes) {
        // The product wraps modulo 2^64 by design, and the cast stops high bytes from being
        // sign-extended into the key. Empty input returns `key` unchanged.
        key = (key ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    return key;
}

std::uint64_t CheatNameKey(std::string_view folded_cp1252) {
    return RecordKey(folded_cp1252);
}

std::optional<LeftoverKind> LeftoverKindOf(std::string_view name) {
    // At least one byte must stand between prefix and suffix. The middle is not examined, so
    // backups with and without a record both count.
    if (name.size() <= kLeftoverStart.size() + 4 || !name.starts_with(kLeftoverStart)) {
        return std::nullopt;
    }
    if (name.ends_with(".tmp")) {
        return LeftoverKind::Temp;
    }
    if (name.ends_with(".bak")) {
        return LeftoverKind::Backup;
    }
    return std::nullopt;
}

} // namespace vantorel
