// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors.h"

#include "cp1252.h"

namespace vantorel {

std::string MessageInUtf8(const std::exception& failure, std::string (*from_cp1252)(std::string_view)) {
    const auto* error = dynamic_cast<const CheatError*>(&failure);
    if (error != nullptr && error->encoding() == CheatError::Encoding::Cp1252) {
        return from_cp1252 != nullptr ? from_cp1252(failure.what()) : Cp1252ToUtf8(failure.what());
    }
    return failure.what();
}

} // namespace vantorel
