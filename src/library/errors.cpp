// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors.h"

#include "cp1252.h"

#include <cstring>

namespace vantorel {

namespace {

// strerror_r comes in two forms: GNU's returns the text (which may not be the buffer), POSIX's an
// error number and the text in the buffer. Overloads take whichever the C library declares.
[[maybe_unused]] const char* TextOf(const char* gnu_result, const char*) {
    return gnu_result;
}
[[maybe_unused]] const char* TextOf(int posix_result, const char* buffer) {
    return posix_result == 0 ? buffer : "Unknown error";
}

} // namespace

std::string SystemErrorText(int error) {
    char buffer[256] = {};
    return TextOf(::strerror_r(error, buffer, sizeof buffer), buffer);
}

std::string MessageInUtf8(const std::exception& failure, std::string (*from_cp1252)(std::string_view)) {
    const auto* error = dynamic_cast<const CheatError*>(&failure);
    if (error != nullptr && error->encoding() == CheatError::Encoding::Cp1252) {
        return from_cp1252 != nullptr ? from_cp1252(failure.what()) : Cp1252ToUtf8(failure.what());
    }
    return failure.what();
}

} // namespace vantorel
