// The application object: one per program. It starts the windowing system,
// makes the forms, runs the message loop and shows the exceptions that the
// handlers raise. The components guard their handlers through it, so it
// knows the main form only as a window that it shows, parents message boxes
// to and deletes.
#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class TApplication {
public:
    // Sets up the windowing system. The program takes no command line.
    void Initialize();

    // Builds a form from its window description, runs its OnCreate and, for
    // the first form, makes it the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form(nullptr);
        if (!mainForm_) {
            mainForm_ = reference;
            showMainForm_ = [reference] { reference->Show(); };
        }
        reference->DoCreate();
    }

    // Shows the main form and handles messages until it closes.
    void Run();
    // Handles the messages that are waiting, then returns. Called from a
    // handler that runs inside another call, it returns at once: the outer
    // call goes on to deliver the rest. A handler therefore cannot wait for
    // an event by calling it in a loop.
    void ProcessMessages();

    // Shows an exception's message in a message box. While one box is up,
    // further exceptions are not shown, so a failing timer cannot pile boxes.
    void ShowException(const std::exception& exception);

    // Runs a handler; an exception it throws is shown and the program goes on.
    void Guard(const std::function<void()>& handler);

    QWidget* MainForm() const { return mainForm_; }

private:
    QPointer<QWidget> mainForm_;
    std::function<void()> showMainForm_;  // the main form's own Show
    bool showingException_ = false;
    bool processingMessages_ = false;
};

extern TApplication* Application;
