// The program: one window, the sliding-window PR4 detector.
#include "platform/Forms.h"
#include "window/Kelmun1.h"

#include <exception>

int main() {
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
