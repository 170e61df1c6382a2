// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine_type_buttons.h"

#include <QRadioButton>

namespace vantorel {

MachineTypeButtons MakeMachineTypeButtons(QWidget* parent, const std::array<QRect, 6>& places) {
    MachineTypeButtons buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(Caption(MachineTypeAt(i))), parent);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        button->setAccessibleName(QStringLiteral("Machine type ") + button->text());
        button->setGeometry(places[i]);
        // Qt's own rule for auto-exclusive buttons lets Tab stop on an unselected one when the
        // buttons are not next to each other in the tab order, so the focus policy says it.
        const auto follow = [button](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        };
        follow(false);
        QObject::connect(button, &QRadioButton::toggled, button, follow);
        buttons[i] = button;
    }
    buttons[0]->setChecked(true);
    return buttons;
}

TMachineType SelectedMachineType(const MachineTypeButtons& buttons) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) {
            return MachineTypeAt(i);
        }
    }
    return TMachineType::PC;
}

} // namespace vantorel
