// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: error boxes answered and recorded, and the windows' controls.
#pragma once

#include "dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vantorel::test_support {

// Answers every dialog that has no prepared answer: a message box is recorded and its OK
// button clicked, any other dialog is cancelled. Restores the seam when it goes.
class ErrorBoxes {
public:
    struct Shown {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        int buttons;
    };

    ErrorBoxes() {
        dialogs::SetDefaultAnswer([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                shown.push_back({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())});
                box->button(QMessageBox::Ok)->click();
            } else {
                dialog.reject();
            }
        });
    }
    ~ErrorBoxes() { dialogs::ClearAnswers(); }

    QStringList Texts() const {
        QStringList texts;
        for (const Shown& box : shown) {
            texts << box.text;
        }
        return texts;
    }

    std::vector<Shown> shown;
};

// Counts the events of one type that reach `watched`, into `count`.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type, int& count) : type_(type), count_(count) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        count_ += event->type() == type_ ? 1 : 0;
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

template <typename T> T* Find(QObject* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return child;
}

} // namespace vantorel::test_support
