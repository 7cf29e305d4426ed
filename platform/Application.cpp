#include "platform/Application.h"

#include <QApplication>
#include <QMessageBox>

#include <stdexcept>

namespace {

// The last net under the handlers' own guards: an exception that reaches
// Qt's event dispatch is shown and the program goes on.
class ProgramApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Application->ShowException(e);
        } catch (...) {
            Application->ShowException(std::runtime_error("Unknown exception"));
        }
        return false;
    }
};

// Made by Initialize and ended by Run. A program that never runs its loop
// keeps it to the end: destroying Qt during static destruction crashes.
QApplication* qtApplication = nullptr;

TApplication theApplication;

}  // namespace

TApplication* Application = &theApplication;

void TApplication::Initialize() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "pr4scope";
    static char* argv[] = {name, nullptr};
    qtApplication = new ProgramApplication(argc, argv);
}

void TApplication::Run() {
    if (mainForm_) {
        showMainForm_();
        QApplication::exec();
    }
    delete mainForm_.data();
    delete qtApplication;
    qtApplication = nullptr;
}

// Handlers end by processing messages, and a handler may be what a call
// delivers: nested calls would take each of a burst of queued key presses or
// ticks inside the one before, until the stack overflows. The outermost call
// alone delivers, so every event is still handled in the order it came, after
// the last step of the handler that was running.
void TApplication::ProcessMessages() {
    if (processingMessages_) return;
    processingMessages_ = true;
    struct Done {
        bool& processing;
        ~Done() { processing = false; }
    } done{processingMessages_};
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(const std::exception& exception) {
    if (showingException_ || !QApplication::instance()) return;
    showingException_ = true;
    const QString title = mainForm_ ? mainForm_->windowTitle() : QStringLiteral("Error");
    QMessageBox::critical(mainForm_, title, QString::fromUtf8(exception.what()));
    showingException_ = false;
}

void TApplication::Guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}
