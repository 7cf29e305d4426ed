// The parts of the module, each binding its share of the engine.
#pragma once

#include <pybind11/pybind11.h>

// run(), load(), and the Settings and Result classes.
void BindRuns(pybind11::module_& module);
// samples() and score().
void BindSamples(pybind11::module_& module);
