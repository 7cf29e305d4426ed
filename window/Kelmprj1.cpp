// The program: one window, the sliding-window PR4 detector.
#include "platform/DisplayCheck.h"
#include "platform/Forms.h"
#include "window/Kelmun1.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    // Qt aborts without a usable display; say so, and how to run the program
    // all the same, before Qt starts.
    const std::string problem = DisplayProblem(argc > 0 && argv[0] ? argv[0] : "pr4scope");
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
