// The module `pr4ber`: the error-rate engine from Python.
#include "results/errors.h"
#include "results/settings.h"
#include "python/bindings.h"

namespace py = pybind11;

// Runs when Python first imports pr4ber: it sets the docstring, the translator of errors and the
// version, then BindRuns and BindSamples add their functions and classes to the same module
// object.
PYBIND11_MODULE(pr4ber, module) {
    module.doc() = R"(The error-rate engine of pr4ber, from Python.

Bit error rates of the PR4 (1 - D^2) read channel's detectors, the sliding
window, a fixed threshold and Viterbi, measured by the same engine, with the
same settings, rules and counts as the command-line tool pr4ber:

    run(snr=[14, 16], detectors=["threshold", "viterbi"])   a sweep: a Result
    load("run.json")                                         a saved run's Settings
    samples(65536, 16)                                       the engine's bits, samples and decisions
    score(decisions, data)                                   errors and events as the engine counts them

Bad arguments raise ValueError (or TypeError for a value of the wrong type)
with pr4ber's own message, which names the option: '--snr 70 lies outside
-10 to 60 dB'.)";
    // Bad input says what the command line says; the engine's own checks
    // (std::invalid_argument) already become ValueError.
    py::register_exception_translator([](std::exception_ptr failure) {
        // Rethrowing is how a translator learns the exception's type. Whatever is not a UsageError
        // leaves this lambda again, and pybind11 then tries its next translator, so the standard
        // exceptions keep their usual Python types.
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const UsageError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    module.attr("__version__") = ProgramVersion();
    BindRuns(module);
    BindSamples(module);
}
