// Answers the next modal message box without blocking the test.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <memory>

// Looks for a modal message box every 10 ms, `triesLeft` more times; when one
// shows, records its text and closes it.
inline void PollForMessageBox(std::shared_ptr<QString> text, int triesLeft) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *text = box->text();
        box->done(QMessageBox::Ok);
        return;
    }
    if (triesLeft > 0) {
        QTimer::singleShot(10, [text, triesLeft] { PollForMessageBox(text, triesLeft - 1); });
    }
}

// Call before the action that should show a box; the text stays empty if no
// box shows within about five seconds.
inline std::shared_ptr<QString> AnswerNextMessageBox() {
    auto text = std::make_shared<QString>();
    QTimer::singleShot(0, [text] { PollForMessageBox(text, 500); });
    return text;
}
