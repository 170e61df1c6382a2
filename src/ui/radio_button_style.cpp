// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio_button_style.h"

#include <QPainter>
#include <QRadioButton>
#include <QStyleOption>

namespace vantorel {

namespace {

int AtWidgetDpi(int pixels, const QWidget* widget) {
    return widget != nullptr ? qRound(pixels * widget->logicalDpiX() / 96.0) : pixels;
}

} // namespace

int RadioButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                  const QWidget* widget) const {
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return AtWidgetDpi(kIndicatorSize, widget);
    case PM_RadioButtonLabelSpacing:
        return AtWidgetDpi(kCaptionGap, widget);
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void RadioButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    // The desktop's focus frame is drawn in its highlight colour, which hardly shows on the
    // main window's black: a radio button's frame is dotted in its caption's own colour. Like the
    // desktop's, it shows once the keyboard has moved the focus in that window.
    if (element == PE_FrameFocusRect && qobject_cast<const QRadioButton*>(widget) != nullptr) {
        if (!(option->state & State_KeyboardFocusChange)) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.color(QPalette::WindowText), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace vantorel
