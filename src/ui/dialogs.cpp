// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include <QDialog>
#include <deque>

namespace vantorel::dialogs {

namespace {

// Exec takes its answer from a queue shared by the whole program, then from a default, and shows
// the real dialog when it has neither.
std::deque<Answer>& Queue() {
    static std::deque<Answer> queue;
    return queue;
}

Answer& Default() {
    static Answer answer;
    return answer;
}

} // namespace

void SetNextAnswer(Answer answer) {
    Queue().push_back(std::move(answer));
}

void SetDefaultAnswer(Answer answer) {
    Default() = std::move(answer);
}

void ClearAnswers() {
    Queue().clear();
    Default() = nullptr;
}

int Exec(QDialog& dialog) {
    Answer answer;
    if (!Queue().empty()) {
        // Taken off the queue before it runs, so an Exec nested inside the answer gets the next
        // one.
        answer = std::move(Queue().front());
        Queue().pop_front();
    } else {
        answer = Default();
    }
    if (!answer) {
        return dialog.exec();
    }
    // An answer that sets no result counts as a rejection.
    dialog.setResult(QDialog::Rejected);
    answer(dialog);
    return dialog.result();
}

} // namespace vantorel::dialogs
