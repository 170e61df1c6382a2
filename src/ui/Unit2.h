// SPDX-License-Identifier: GPL-3.0-or-later
// Unit2: the About box, Form2 — fixed facts about the collection over the logo.
#pragma once

#include <QDialog>
#include <QImage>
#include <optional>

namespace vantorel {

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(const QImage& logo, QWidget* parent = nullptr,
                    const std::optional<QFont>& window_font = std::nullopt);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vantorel
