// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the cheat library: every one is an exception whose what() is the exact message.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantorel {

// Base of every failure the library raises. Messages built from collection paths hold
// Windows-1252 bytes like the paths themselves; messages about native paths (an export
// target chosen in a file dialog) or about characters outside Windows-1252 are UTF-8.
class CheatError : public std::runtime_error {
public:
    enum class Encoding { Cp1252, Utf8 };

    explicit CheatError(const std::string& message, Encoding encoding = Encoding::Cp1252)
        : std::runtime_error(message), encoding_(encoding) {}

    Encoding encoding() const noexcept { return encoding_; }

private:
    Encoding encoding_;
};

// "Cannot open file %s": a file to be read is missing, refused or unreadable.
class CannotOpenFile : public CheatError {
public:
    explicit CannotOpenFile(std::string_view path, Encoding encoding = Encoding::Cp1252)
        : CheatError("Cannot open file " + std::string(path), encoding) {}
};

// A file to be read that is larger than the program holds such a file: refused before any of it
// is read, with the message of a file that cannot be opened.
class FileTooLarge : public CannotOpenFile {
public:
    using CannotOpenFile::CannotOpenFile;
};

// A cheat text larger than the text area that shows it can hold.
class TextExceedsMemoCapacity : public CheatError {
public:
    TextExceedsMemoCapacity() : CheatError("Text exceeds memo capacity") {}
};

// "Cannot create file %s": a file to be written cannot be created or cut.
class CannotCreateFile : public CheatError {
public:
    explicit CannotCreateFile(std::string_view path, Encoding encoding = Encoding::Cp1252)
        : CheatError("Cannot create file " + std::string(path), encoding) {}
};

// A writer that waited kCollectionLockWait for another to let go of the collection and gave up
// before it wrote anything: "Cannot create file %s" for the list file, and why.
class CollectionBusy : public CheatError {
public:
    CollectionBusy(std::string_view list_name, std::chrono::milliseconds waited)
        : CheatError("Cannot create file " + std::string(list_name) +
                     ": another program kept the collection busy for " + Duration(waited) +
                     "; nothing was written") {}

private:
    static std::string Duration(std::chrono::milliseconds waited) {
        const auto ms = waited.count();
        if (ms % 1000 != 0) {
            return std::to_string(ms) + " ms";
        }
        return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    }
};

// A failed add whose old cheat could not be put back: `failure`'s message, and where the old
// cheat stays (the only copy of it, which vantorel-check reports).
class OldCheatKept : public CheatError {
public:
    OldCheatKept(const CheatError& failure, std::string_view kept_as)
        : CheatError(std::string(failure.what()) + "; the old cheat is kept as " + std::string(kept_as),
                     failure.encoding()) {}
};

// A write that could not be completed (full disk, file-size limit, I/O error).
class StreamWriteError : public CheatError {
public:
    StreamWriteError() : CheatError("Stream write error") {}
};

// A read that failed after the file was opened.
class StreamReadError : public CheatError {
public:
    StreamReadError() : CheatError("Stream read error") {}
};

// An add to a list whose names after a NUL would never be shown.
class ListHoldsNul : public CheatError {
public:
    explicit ListHoldsNul(std::string_view list_name)
        : CheatError("List file " + std::string(list_name) + " holds a NUL character") {}
};

// A character that a cheat text, held in Windows-1252, cannot store.
class UnencodableCharacter : public CheatError {
public:
    // `utf8` is the character itself in UTF-8.
    UnencodableCharacter(char32_t code_point, std::string_view utf8)
        : CheatError("Character \"" + std::string(utf8) + "\" cannot be stored in a cheat file",
                     Encoding::Utf8),
          code_point_(code_point) {}

    char32_t code_point() const noexcept { return code_point_; }

private:
    char32_t code_point_;
};

// The system's text for an errno value ("Permission denied"), safe on any thread.
std::string SystemErrorText(int error);

// The message of any failure as UTF-8 text: a CheatError's Windows-1252 message converted by
// `from_cp1252` (which may also escape what its reader cannot show), any other message as it is.
std::string MessageInUtf8(const std::exception& failure,
                          std::string (*from_cp1252)(std::string_view) = nullptr);

} // namespace vantorel
