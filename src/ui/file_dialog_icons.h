// SPDX-License-Identifier: GPL-3.0-or-later
// Icons and type names for the files a file dialog lists, told from their names alone.
#pragma once

#include <QFileIconProvider>
#include <QIcon>

namespace vantorel {

// Qt's own provider reads each listed file's first bytes to name its type, which never returns
// on files such as /proc/kmsg and would hang the dialog. This one opens no file: a folder, a
// drive or a file, and the file's type from its suffix. The dialog asks it from its own thread,
// so the icons are made once, here, on the windows' thread.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QIcon drive_;
    QIcon folder_;
    QIcon file_;
};

} // namespace vantorel
