// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_layout.h"

#include "application.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vantorel {

namespace {

// The tables were drawn for a window font whose text is 13 pixels high at 96 dpi. The face that
// stands in for it has a height of its own there (Liberation Sans 8 pt: 12 pixels), which counts
// as those 13 pixels: only a larger or smaller font than that, or a screen of other dpi, scales.
double DesignTextHeight() {
    QImage at_96_dpi(1, 1, QImage::Format_RGB32);
    at_96_dpi.setDotsPerMeterX(3780);
    at_96_dpi.setDotsPerMeterY(3780);
    return QFontMetrics(WindowFont(), &at_96_dpi).height();
}

// An outer size no larger than the available area of the window's screen: a window larger
// than the screen (a large font, a scaled screen) is made as large as that area, and shows the
// rest of its controls through its scroll bars.
QSize OnScreen(const QWidget* window, QSize outer) {
    const QScreen* screen = window->screen();
    return screen != nullptr ? outer.boundedTo(screen->availableGeometry().size()) : outer;
}

// Watches a window until the window manager's frame shows up, then sizes the window so that
// frame and client together come out at the outer size.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget* window, QSize outer) : QObject(window), window_(window), outer_(outer) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange: {
            const QSize margins = window_->frameGeometry().size() - window_->geometry().size();
            if (margins != applied_) {
                applied_ = margins;
                window_->resize(OnScreen(window_, outer_) - margins);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget* window_;
    QSize outer_;
    QSize applied_{0, 0};
};

// Fits the window on its screen once its first showing has placed it, and again each time its
// frame's margins change while it settles; a window the user moves afterwards stays where it is.
class ScreenFitter : public QObject {
public:
    explicit ScreenFitter(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // Until the showing is done, the frame's place is still the one asked for.
            QTimer::singleShot(0, this, [this] { Fit(); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate: // the frame may have come without moving the client
            if (fitted_ && Margins() != margins_) {
                Fit();
            }
            break;
        case QEvent::Hide:
            if (fitted_) {
                window_->removeEventFilter(this);
                deleteLater();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Asked of the window system each time: the widget's own copy of the frame is only brought
    // up to date by a move or a resize.
    QMargins Margins() const {
        const QWindow* handle = window_->windowHandle();
        return handle != nullptr ? handle->frameMargins() : QMargins();
    }

    void Fit() {
        QWindow* handle = window_->windowHandle();
        if (!window_->isVisible() || handle == nullptr || handle->screen() == nullptr) {
            return;
        }
        fitted_ = true;
        margins_ = Margins();
        const QRect frame = handle->frameGeometry();
        const QPoint place = FitInto(frame, handle->screen()->availableGeometry());
        if (place != frame.topLeft()) {
            window_->move(place); // the frame's corner, which the widget turns into its client's
        }
    }

    QWidget* window_;
    bool fitted_ = false;
    QMargins margins_;
};

} // namespace

LayoutScale::LayoutScale(const QFont& window_font)
    : factor_(QFontMetrics(window_font).height() / DesignTextHeight()) {
}

int LayoutScale::operator()(int pixels) const {
    return qRound(pixels * factor_);
}

QRect LayoutScale::operator()(const Place& place) const {
    return QRect((*this)(place.left), (*this)(place.top), (*this)(place.width), (*this)(place.height));
}

QSize LayoutScale::operator()(QSize size) const {
    return QSize((*this)(size.width()), (*this)(size.height()));
}

QFont LayoutScale::OwnFont(const QString& family, double points, bool bold, bool italic) const {
    QFont font(family);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    // Points at 96 dpi, so that the screen's own dpi is not counted twice: the factor has it.
    font.setPointSizeF(points * factor_ * 96.0 / dpi);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QWidget* AddScrollingClient(QWidget* window, QSize client_size) {
    auto* area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("ClientScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus); // not a stop in the windows' tab order
    area->setWidgetResizable(false);
    area->viewport()->setAutoFillBackground(false);
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("Client"));
    client->setFixedSize(client_size);
    area->setWidget(client);
    return client;
}

QPoint FitInto(const QRect& frame, const QRect& area) {
    QPoint place = frame.topLeft();
    if (frame.right() > area.right()) {
        place.rx() -= frame.right() - area.right();
    }
    if (frame.bottom() > area.bottom()) {
        place.ry() -= frame.bottom() - area.bottom();
    }
    return QPoint(std::max(place.x(), area.left()), std::max(place.y(), area.top()));
}

void FitOnScreenWhenFirstShown(QWidget* window) {
    window->installEventFilter(new ScreenFitter(window));
}

void KeepOuterSize(QWidget* window, QSize outer) {
    window->resize(OnScreen(window, outer));
    window->installEventFilter(new OuterSizeKeeper(window, outer));
}

} // namespace vantorel
