// SPDX-License-Identifier: GPL-3.0-or-later
// Window layouts are given in pixels for a window font whose text is 13 pixels high (the window
// font's face at 8 points and 96 dpi); where the font measures otherwise, positions, sizes and
// the controls' own fonts scale with it.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vantorel {

// A control's place in client pixels, as the layout tables give it.
struct Place {
    int left;
    int top;
    int width;
    int height;
};

class LayoutScale {
public:
    // Measures the window font's text height on this screen.
    explicit LayoutScale(const QFont& window_font);

    int operator()(int pixels) const;
    QRect operator()(const Place& place) const;
    QSize operator()(QSize size) const;

    // A control's own font, given in points at 96 dpi, scaled like the layout.
    QFont OwnFont(const QString& family, double points, bool bold = false, bool italic = false) const;

private:
    double factor_;
};

// Puts a fixed-size client of `client_size` into `window` inside a scroll area, so controls
// never move with their window and a window made smaller than them shows scroll bars.
QWidget* AddScrollingClient(QWidget* window, QSize client_size);

// Gives a top-level window the outer (frame) size `outer`, or the available area of its screen
// where that is smaller: the frame is known only once the window manager has framed the
// window, so the size is corrected when its margins appear.
void KeepOuterSize(QWidget* window, QSize outer);

// Where a window whose frame is `frame` goes so that as much of it as possible lies in `area`:
// where it already fits it stays; otherwise it moves left and up only as far as needed, and
// never past the area's top-left corner.
QPoint FitInto(const QRect& frame, const QRect& area);

// Moves `window` by FitInto within its screen's available area when it is first shown (and
// once more when the window manager's frame appears), so that a window placed for a larger
// screen keeps its controls within reach.
void FitOnScreenWhenFirstShown(QWidget* window);

} // namespace vantorel
