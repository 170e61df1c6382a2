// SPDX-License-Identifier: GPL-3.0-or-later
// Access keys of a menu's items, assigned as the menu is built.
#pragma once

#include <QStringList>

namespace vantorel {

// Taking the items in order, each takes the first character of its caption that is a digit or
// a letter A to Z (case ignored) and that no earlier item has taken; the result marks it with
// "&" (a "&" already in a caption is doubled). The separator "-" takes none.
QStringList WithAccessKeys(const QStringList& captions);

} // namespace vantorel
