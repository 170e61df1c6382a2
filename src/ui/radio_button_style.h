// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows' radio buttons are drawn: the classic 13-pixel circle with a 4-pixel gap
// before the caption, and a focus frame that shows on the black main window.
#pragma once

#include <QProxyStyle>

namespace vantorel {

// The application's style with the radio buttons' metrics and focus frame changed; every other
// control looks as the desktop style draws it.
class RadioButtonStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kIndicatorSize = 13; // pixels at 96 dpi
    static constexpr int kCaptionGap = 4;

    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace vantorel
