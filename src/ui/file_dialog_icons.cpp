// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_dialog_icons.h"

#include <QFileInfo>

namespace vantorel {

// Fetches three icons from Qt's provider up front, then answers each listed entry with one of them
// and a type name, sorting entries into roots, directories and the rest.
NameOnlyIconProvider::NameOnlyIconProvider()
    : drive_(QFileIconProvider::icon(Drive)), folder_(QFileIconProvider::icon(Folder)),
      file_(QFileIconProvider::icon(File)) {
}

QIcon NameOnlyIconProvider::icon(IconType type) const {
    switch (type) {
    case Drive:
        return drive_;
    case Folder:
        return folder_;
    case File:
        return file_;
    default:
        return QFileIconProvider::icon(type);
    }
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    // Tested first because a root is a directory too and would get the folder icon.
    if (info.isRoot()) {
        return drive_;
    }
    return info.isDir() ? folder_ : file_;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot()) {
        return QStringLiteral("Drive");
    }
    if (info.isDir()) {
        return QStringLiteral("Folder");
    }
    // Only what follows the last dot: "a.tar.gz" gives "GZ File".
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

} // namespace vantorel
