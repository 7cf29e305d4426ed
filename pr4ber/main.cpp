/*
 * Runs Pr4berMain with MakeQtPlotter and returns its result as the exit code.
 */
#include "pr4ber/app.h"
#include "results/plots/qt_plotter.h"

int main(int argc, char** argv) { return Pr4berMain(argc, argv, MakeQtPlotter); }
