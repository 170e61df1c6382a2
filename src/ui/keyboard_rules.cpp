// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard_rules.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace vantorel {

namespace {

// Changes what key presses do in existing controls through event filters: one swallows characters
// typed with Alt, the other turns Enter into a click. Returning true ends the event there, while
// false lets it go on to the control. Each control gets its own filter and owns it as QObject
// parent, so the filter lives as long as the control.
class AltTypesNothing : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        const bool alt_alone = (held & Qt::AltModifier) && !(held & Qt::ControlModifier);
        // Keys without printable text, such as the arrows, still reach the control with Alt held.
        const bool would_type = !key->text().isEmpty() && key->text().front().isPrint();
        return alt_alone && would_type; // eaten: neither typed nor passed on
    }
};

class EnterClicks : public QObject {
public:
    explicit EnterClicks(QAbstractButton* button) : QObject(button), button_(button) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that bit is ignored; Shift+Enter is left
        // to the button.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        // Holding Enter down clicks once; the repeats are swallowed.
        if (!key->isAutoRepeat()) {
            button_->click();
        }
        return true;
    }

private:
    QAbstractButton* button_;
};

} // namespace

void KeepAltFromTyping(std::initializer_list<QWidget*> text_controls) {
    for (QWidget* control : text_controls) {
        control->installEventFilter(new AltTypesNothing(control));
    }
}

void PressOnEnter(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons) {
        button->installEventFilter(new EnterClicks(button));
    }
}

} // namespace vantorel
