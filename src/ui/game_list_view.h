// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's game list as a list box behaves: the keyboard's first step selects an entry,
// a click below the entries changes nothing, a name too long for its row is cut where it
// differs from its neighbours, and shows whole as its tooltip.
#pragma once

#include <QListView>

namespace vantorel {

class GameListView : public QListView {
    Q_OBJECT

public:
    explicit GameListView(QWidget* parent = nullptr);

    // Whether the entry's name is drawn whole in its row (and not cut with "…").
    bool ShowsWhole(const QModelIndex& index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

} // namespace vantorel
