// run(), load(), and the Settings and Result classes: a sweep of the engine
// from Python, its settings read by the command line's rules and its result
// the plain SweepResult that pr4ber's table, CSV and JSON come from.
#include "results/rules.h"
#include "ber/run/point.h"
#include "results/csv_file.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "ber/engine/cores.h"
#include "results/progress_line.h"
#include "results/sweep_result.h"
#include "results/table.h"
#include "python/arguments.h"
#include "python/bindings.h"

#include <pybind11/numpy.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting run looks for Ctrl-C and reports its progress.
constexpr auto LookEvery = std::chrono::milliseconds(100);
// Tested only when the waiting loop wakes, every 100 ms, so a report falls due at about the third
// wake: 100 and 200 ms are too early, 300 ms is past 250.
constexpr auto ReportEvery = std::chrono::milliseconds(250);

// The type is named rather than left to numpy, so a result without points still gives an empty
// column of the right type instead of numpy's default float64.
py::object NumpyArray(const py::list& values, const char* dtype) {
    return py::module_::import("numpy").attr("array")(values, "dtype"_a = dtype);
}

// A column of the figures, per chosen detector: {"viterbi": array([...]), ...}.
template <class Value>
py::dict Column(const SweepResult& result, const char* dtype, const Value& value) {
    // A Python dict keeps the order of insertion, so the columns stand in the order of
    // ChosenDetectors, the same that the detectors property lists.
    py::dict columns;
    for (DetectorKind kind : ChosenDetectors(result.Settings.Engine)) {
        py::list values;
        for (const PointResult& point : result.Points) {
            values.append(value(Figures(point, kind, result.Settings.Engine)));
        }
        columns[py::str(std::string(DetectorName(kind)))] = NumpyArray(values, dtype);
    }
    return columns;
}

// The counterpart of Column for what belongs to a point as a whole: one array instead of a dict,
// with value handed the PointResult itself rather than a detector's figures.
template <class Value>
py::object PointColumn(const SweepResult& result, const char* dtype, const Value& value) {
    py::list values;
    for (const PointResult& point : result.Points) values.append(value(point));
    return NumpyArray(values, dtype);
}

// A float64 array has no empty place, so a missing figure becomes NaN. Dropping it instead would
// shift the later values against the SNR column.
double OrNan(const std::optional<double>& value) {
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

// The progress of a run as the callable or the bar is told it.
class Reporter {
public:
    // Chooses at most one outlet, the callable, the tqdm bar or stderr, and leaves the others
    // null. None and False choose nothing, which makes Active() false and the run silent.
    Reporter(py::object progress, const RunSettings& settings) : settings_(settings) {
        if (progress.is_none() || (py::isinstance<py::bool_>(progress) && !progress.cast<bool>())) return;
        // Only a real bool switches the bar on or off. progress=1 is an int, not a bool, so it is
        // held to the rule for callables and raises TypeError.
        if (!py::isinstance<py::bool_>(progress)) {
            if (!PyCallable_Check(progress.ptr())) {
                throw py::type_error("progress takes a callable, True or None, not " +
                                     std::string(py::str(py::type::handle_of(progress).attr("__name__"))));
            }
            callable_ = progress;
            return;
        }
        try {
            bar_ = py::module_::import("tqdm.auto")
                       .attr("tqdm")("total"_a = settings.SnrDb.size(), "unit"_a = "point", "desc"_a = "pr4ber");
        } catch (const py::error_already_set& e) {
            // Only a failed import leads to the stderr line; ModuleNotFoundError counts, being a
            // kind of ImportError. An error of another type raised while tqdm loads or builds its
            // bar goes on to the caller.
            if (!e.matches(PyExc_ImportError)) throw;
            // Looked up in sys at each run, so a stderr that Python code has replaced, as
            // notebooks do, is the one written to.
            stderr_ = py::module_::import("sys").attr("stderr");
        }
    }

    // A py::object tests true when it holds a reference, whatever Python's own truth of the object
    // is, so a callable with a length of 0 still counts as set.
    bool Active() const { return callable_ || bar_ || stderr_; }

    // Needs the GIL, since each outlet is a Python object. An exception raised by the outlet
    // passes through to RunInPython, which decides whether it cancels the run or ends it.
    void Report(const ProgressSnapshot& snapshot, std::size_t finished) {
        const PointEstimate estimate = EstimatePoint(snapshot, settings_.Engine);
        const std::string line = ProgressLine(snapshot, settings_.Engine);
        // With all points finished none is in work, so no fraction is added and finished + done
        // cannot pass the total.
        const double done = finished < settings_.SnrDb.size() ? estimate.Done : 0;
        if (callable_) {
            py::dict errors;
            for (DetectorKind kind : ChosenDetectors(settings_.Engine)) {
                errors[py::str(std::string(DetectorName(kind)))] = snapshot.Errors[static_cast<int>(kind)];
            }
            // The dict is built afresh for each call, so the callable may keep or change it
            // without touching the run. seconds_left is None until the estimate is known.
            callable_(py::dict("point"_a = snapshot.Point, "points"_a = snapshot.Points, "snr"_a = snapshot.SnrDb,
                               "seconds"_a = snapshot.Seconds, "bits"_a = snapshot.Bits, "errors"_a = errors,
                               "done"_a = done, "finished"_a = finished,
                               "seconds_left"_a = estimate.Known ? py::object(py::float_(estimate.SecondsLeft)) : py::object(py::none()),
                               "line"_a = line));
        } else if (bar_) {
            // The bar's position is set outright, not advanced by steps, because each report knows
            // the whole progress. Rounding keeps three decimals: 2 points finished and 0.41267 of
            // the third give 2.413.
            bar_.attr("n") = std::round((static_cast<double>(finished) + done) * 1000) / 1000;
            // Without its own refresh, so that the new position and the new text are drawn
            // together by the one refresh below.
            bar_.attr("set_postfix_str")(line, "refresh"_a = false);
            bar_.attr("refresh")();
        } else if (stderr_) {
            // The carriage return goes back to the line's start and the escape sequence erases to
            // its end, so a shorter line leaves no tail of a longer one before it.
            stderr_.attr("write")("\r" + line + "\x1b[K");
            // The line has no newline, so a buffered stream could hold it back without the flush.
            stderr_.attr("flush")();
        }
    }

    // Ends the bar, or the line, at the points that finished.
    void Close(std::size_t finished) {
        // The whole count replaces the fraction of the last report before close() draws the bar
        // for the last time.
        if (bar_) {
            bar_.attr("n") = finished;
            bar_.attr("close")();
        }
        // The progress line is erased, not ended with a newline, so what is printed next starts on
        // an empty line.
        if (stderr_) {
            stderr_.attr("write")("\r\x1b[K");
            stderr_.attr("flush")();
        }
        // Dropping the references makes a second Close do nothing. It also needs the GIL, as the
        // counts of Python objects may only change under it.
        bar_ = py::object();
        stderr_ = py::object();
    }

private:
    // A reference, not a copy: the settings must outlive the Reporter. In RunInPython they belong
    // to the caller and so last for the whole run.
    const RunSettings& settings_;
    // Null unless the constructor chose that outlet; Report and Close test them to find which one
    // to serve.
    py::object callable_, bar_, stderr_;
};

// Runs the sweep on a thread of its own, the engine's workers beside it,
// while this one, Python's, waits without the GIL: every tenth of a second
// it takes the GIL back to look for Ctrl-C, which cancels the run at the next
// bundle (the points finished kept, the one in work marked incomplete), and
// to report the progress.
SweepResult RunInPython(const RunSettings& settings, const py::object& progress) {
    // Built before the engine and the thread, so a progress argument of the wrong type raises
    // while there is nothing yet to stop.
    Reporter reporter(progress, settings);
    // Every core means every core this process may run on, as for pr4ber.
    EngineSettings engineSettings = settings.Engine;
    // Only the engine's copy is changed. With 8 usable cores the engine is given 8, while
    // result.Settings keeps the 0 asked for, so a saved run again means every core where it is
    // repeated; result.Threads records the number used.
    if (engineSettings.Threads == 0) engineSettings.Threads = UsableCores();
    Engine engine(engineSettings);
    SweepResult result;
    result.Settings = settings;
    result.Threads = engine.Threads();

    LiveProgress live;
    // The sweep's thread works on these locals by reference or pointer, so it has to be joined
    // before this function returns or throws.
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable ended;
    // Guarded by mutex. failure and points need no lock: the sweep's thread alone writes them, and
    // this one reads them only after the join.
    bool done = false;
    std::exception_ptr failure;
    std::vector<PointResult> points;

    const RunControl control{&cancel, &live, nullptr};
    // This thread runs without the GIL and must not touch a Python object, which is why the
    // progress is reported from the waiting loop and the callback here only counts.
    std::thread sweep([&] {
        try {
            points = RunSweep(engine, settings.SnrDb, settings.StopAtZero, control,
                              [&](const PointResult&) { ++finished; });
        } catch (...) {
            // An exception that left the thread's function would end the whole process through
            // std::terminate. It is kept instead and thrown again on Python's thread after the
            // join.
            failure = std::current_exception();
        }
        // Set under the lock, so the change cannot fall between the waiter's test of done and its
        // going to sleep; the wake-up would then be missed and the wait last its full 100 ms.
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    // Whatever leaves this function, the sweep's thread has ended first.
    const auto stopAndJoin = [&] {
        // On the normal path the sweep is already over and this changes nothing; on an error path
        // it lets the join end soon instead of after the full sweep.
        cancel = true;
        // Other Python threads can run while the blocks in work are finished. The GIL is back when
        // the lambda returns, as reporter.Close requires.
        py::gil_scoped_release release;
        // A std::thread destroyed while still joinable terminates the process, so every way out of
        // RunInPython after the thread has started comes through here.
        if (sweep.joinable()) sweep.join();
    };

    try {
        std::size_t seen = 0;
        auto pointStarted = Clock::now();
        // The first report waits its turn too: a run that ends within 250 ms reports nothing.
        auto nextReport = Clock::now() + ReportEvery;
        for (;;) {
            bool over = false;
            {
                // The lock is declared after the release and so is let go first, before this
                // thread queues for the GIL. The sweep's thread is then not held up at the mutex
                // by other Python threads.
                py::gil_scoped_release release;
                std::unique_lock lock(mutex);
                // Returns true as soon as done is set and false after 100 ms without it. The
                // predicate also covers a thread that ended before the wait began and wake-ups
                // without cause.
                over = ended.wait_for(lock, LookEvery, [&] { return done; });
            }
            if (over) break;
            // Runs the Python signal handlers that are due, which the interpreter cannot do by
            // itself while it is inside this call. Python runs them on its main thread only; on
            // another thread this returns 0.
            if (PyErr_CheckSignals() != 0) {
                // An exception from some other signal handler is not a request for partial
                // results: it goes to the catch below, which stops the sweep, and then to the
                // caller.
                if (!PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) throw py::error_already_set();
                // run() is going to return a Result, and Python treats a value returned with an
                // error still set as a SystemError.
                PyErr_Clear();
                // The loop goes on instead of breaking off, so it waits for the sweep's thread to
                // hand over its points, and the progress is still reported meanwhile.
                cancel = true;
            }
            // Read once, so that the comparison and the stored value agree even if another point
            // finishes in between.
            const std::size_t now = finished;
            if (now != seen) {
                seen = now;
                // The moment the change is noticed, up to about a tenth of a second after the
                // point really began. Several points may finish between two looks; seen then jumps
                // over them.
                pointStarted = Clock::now();
            }
            // Between the end of the last point and done being set, seen equals the number of
            // points. With three points that is 3, while SnrDb ends at index 2, so no report is
            // made then.
            if (reporter.Active() && Clock::now() >= nextReport && seen < settings.SnrDb.size()) {
                // Counted from now, not from the time that was due, so a slow callable is not
                // followed by a burst of late reports.
                nextReport = Clock::now() + ReportEvery;
                ProgressSnapshot snapshot;
                // Points are numbered from 1 for display: with two finished, the one in work is
                // point 3, and its SNR is SnrDb[2].
                snapshot.Point = static_cast<int>(seen) + 1;
                snapshot.Points = static_cast<int>(settings.SnrDb.size());
                snapshot.SnrDb = settings.SnrDb[seen];
                snapshot.Seconds = std::chrono::duration<double>(Clock::now() - pointStarted).count();
                // The live figures are read one after another while the engine goes on, so a
                // snapshot may mix slightly different moments. It serves the display alone; the
                // result's counts come from RunSweep.
                snapshot.Bits = live.Bits;
                // Every detector's slot is copied, chosen or not; Reporter picks out the chosen
                // ones.
                for (int d = 0; d < DetectorKinds; ++d) {
                    snapshot.Errors[d] = live.Errors[d];
                    snapshot.RelativeHalfWidth[d] = live.RelativeHalfWidth[d];
                }
                snapshot.Biased = live.Biased;
                try {
                    reporter.Report(snapshot, seen);
                } catch (const py::error_already_set& e) {
                    // Ctrl-C that struck while the callable ran.
                    if (!e.matches(PyExc_KeyboardInterrupt)) throw;
                    cancel = true;
                }
            }
        }
    } catch (...) {
        // The join comes before Close, which calls Python and may itself raise; by then no thread
        // is left running. It also makes finished the final count.
        stopAndJoin();
        reporter.Close(finished);
        throw;
    }
    // done only says that the thread is about to end. After this join it has ended, and failure
    // and points may be read.
    stopAndJoin();
    reporter.Close(finished);
    // Thrown only once the bar or line is closed, so the error's traceback does not run into the
    // progress output.
    if (failure) std::rethrow_exception(failure);
    result.Points = std::move(points);
    // Judged by the last point and not by cancel, which stopAndJoin sets on every path. A Ctrl-C
    // that comes after the last point was completed therefore leaves the result uninterrupted, as
    // does a result without points.
    result.Interrupted = !result.Points.empty() && !result.Points.back().Complete();
    return result;
}

// The keyword arguments of run(), checked against those it takes.
RunSettings SettingsFromKeywords(const py::kwargs& keywords, const char* function) {
    for (const auto& [key, value] : keywords) {
        const std::string name = py::str(key);
        // progress is a matter of this binding and not one of the run's settings, so it is allowed
        // by name here; BindRuns reads it from the same keywords.
        bool known = name == "progress";
        for (const OptionArgument& argument : RunArguments) known = known || name == argument.Name;
        // run() is bound with open keywords, so Python itself cannot refuse a misspelt one. This
        // check does, in Python's own wording: snrs=[16] raises instead of silently running the
        // default points.
        if (!known) throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" + name + "'");
    }
    return SettingsFromArguments(keywords);
}

// Uses Python's repr, the shortest text that reads back as the same number: 14 and 16.5 give
// "14.0, 16.5". Needs the GIL; no values give an empty text.
std::string Join(const std::vector<double>& values) {
    std::string text;
    for (double value : values) text += (text.empty() ? "" : ", ") + std::string(py::repr(py::float_(value)));
    return text;
}

// The first line and the "--" after it have the form from which CPython takes a built-in
// function's signature. The name must match the bound one, and a keyword added to run() has to be
// added to this line by hand.
const char* const RunDoc = R"(run($module, /, *, snr=None, detectors=None, viterbi_delay=None, predictor_order=None, errors=None, method=None, precision=None, max_bits=None, max_time=None, seed=None, threads=None, batch_blocks=None, stop_at_zero=None, dc_offset=None, wander=None, asperity=None, phase=None, channel=None, density=None, equaliser_taps=None, jitter=None, front_end=None, target=None, code=None, sector=None, ecc_t=None, sectors=None, config=None, progress=None)
--

Measures the bit error rates of the PR4 channel's detectors at each SNR point
and returns a Result.

The engine of pr4ber, with its settings: each keyword is the option of the same
name (max_bits is --max-bits), takes what the option takes (a number, or a
string as typed on the command line), and is checked by the same rules. None,
or leaving it out, keeps the default. The counts depend on the seed and the
settings alone, never on the threads: run(snr=[16], seed=7) counts what
`pr4ber --snr 16 --seed 7` counts.

    snr            SNR points in dB, ascending: [14, 16, 18], range(14, 21),
                   or "14:24:1" (default the scope's 14, 15, 16, 18, 20, 24, 30, 40)
    detectors      from "sliding", "threshold", "viterbi", "npml", "ddnpml"
                   (default the first three)
    viterbi_delay  the Viterbi detector's decision delay, 0 to 127 bits (32)
    predictor_order
                   npml, ddnpml: the noise predictor's order, 1 to 4 (2)
    errors         errors per detector before a point stops (100)
    method         "monte-carlo" (the default), "importance" (the threshold and
                   Viterbi by importance sampling, for rates far below 1e-9),
                   or "auto" (Monte Carlo where theory expects it to reach the
                   precision within max_bits, importance sampling beyond)
    precision      stop a point when every detector's 95 % interval lies within
                   +-precision of its rate (0.1 with importance sampling;
                   with Monte Carlo in place of errors)
    max_bits       at most this many bits a point, up to 1e15 (1e9)
    max_time       at most this many seconds a point (0: no limit)
    seed           the random seed, 0 to 4294967295 (20261216)
    threads        worker threads (0: every core this process may run on)
    batch_blocks   at most this many 65536-bit blocks between looks at the stop
                   rules (256)
    stop_at_zero   True: end the sweep after the first point with no error
    dc_offset      fault: a constant offset in display units (the signal swings +-100)
    wander         fault: baseline wander, (amplitude, period in bits)
    asperity       fault: thermal asperities, (amplitude, tau in bits, spacing in bits)
    phase          fault: sample this fraction of a bit late, -0.5 to 0.5
    channel        "ideal" (the PR4 levels plus white noise, the default) or
                   "lorentzian" (Lorentzian transitions through an equaliser to PR4)
    density        lorentzian: PW50/T, 0.5 to 4 (2)
    equaliser_taps lorentzian: the equaliser's taps, 1 to 63 (11)
    jitter         lorentzian: transition jitter, bit periods rms, 0 to 0.5 (0)
    front_end      lorentzian: the filter before the sampler, "lowpass" (the
                   default), "butterworth:4:0.45" or "none"
    target         the partial-response target its Viterbi detector decides
                   on: "pr4" (the default), "epr4", "e2pr4", or "gpr:3" to
                   "gpr:6", designed with the equaliser (lorentzian only)
    code           "none" (the default) or "rll89", the rate-8/9 run-length
                   code of PR4 drives, before the precoder
    sector         True: also write 4096-byte sectors through the channel and
                   count those the Reed-Solomon code cannot read back
    ecc_t          the symbols each Reed-Solomon codeword corrects (10)
    sectors        at most this many sectors a point
    config         a JSON file of pr4ber's (--json) or of Result.to_json: its
                   settings, the keywords given here overriding them
    progress       a callable, called a few times a second with a dict (point,
                   points, snr, seconds, bits, errors by detector, done: the
                   fraction of the point, finished: the points done,
                   seconds_left, line: pr4ber's progress line); or True for a
                   tqdm bar where tqdm is installed, else pr4ber's progress
                   line on stderr

The engine runs without the GIL. Ctrl-C (KeyboardInterrupt) stops the run
within the blocks in work, about a millisecond: run() then returns the points
finished and the point cut short, marked incomplete (Result.interrupted).

Raises ValueError with pr4ber's message for a bad value ('--errors: --method
auto stops at --precision, not at a number of errors'), TypeError for a value
of the wrong type or an unknown keyword.
)";

// The slash marks path as positional only, which agrees with the binding: it gives the argument no
// name.
const char* const LoadDoc = R"(load($module, path, /)
--

The settings of a run saved as JSON, by pr4ber --json or Result.to_json, read
as `pr4ber --config path` reads them: a Settings, whose run() repeats the run
with the same counts. Raises ValueError naming the file and the key at fault.
)";

}  // namespace

// Neither class gets a py::init, so Python code cannot construct one; objects come from load(),
// run() and Result.settings. Their properties are read-only, which keeps a result's settings and
// figures together.
void BindRuns(py::module_& module) {
    py::class_<RunSettings>(module, "Settings", R"(The settings of a run, as pr4ber's JSON file holds them.

Made by load(path) or Result.settings; str() is the JSON text, run() runs them.)")
        .def_property_readonly("json", [](const RunSettings& s) { return SettingsJsonText(s); },
                               "The settings as the JSON file holds them, on one line.")
        .def_property_readonly(
            "snr", [](const RunSettings& s) { return py::array_t<double>(s.SnrDb.size(), s.SnrDb.data()); },
            "The SNR points in dB.")
        .def("run",
             [](const RunSettings& s, const py::object& progress) { return RunInPython(s, progress); },
             py::arg("progress") = py::none(),
             "Runs these settings, as run() does with the same progress; the same counts as pr4ber --config.")
        .def("__str__", [](const RunSettings& s) { return SettingsJsonText(s); })
        .def("__repr__", [](const RunSettings& s) { return "pr4ber.Settings(" + SettingsJsonText(s) + ")"; });

    // Columns are computed from the points at each access, not stored. Changing an array therefore
    // leaves the Result as it was, and code that reads a column in a loop does better to fetch it
    // once.
    py::class_<SweepResult>(module, "Result", R"(The result of a run: per point and per chosen detector.

Each column is a dict from the detector's name ("sliding", "threshold",
"viterbi") to a numpy array with one value a point, in the order the points
ran: bits, errors, events, ber, low and high (the 95 % interval), theory,
predicted (the Viterbi detector's rate from its margins), method
("monte-carlo" or "importance") and stop (why the point stopped). result["viterbi"]
gives one detector's columns with the SNR. The figures are those of pr4ber's
table, CSV and JSON, computed by the same code; NaN where there is none.)")
        .def_property_readonly("snr", [](const SweepResult& r) {
            return PointColumn(r, "float64", [](const PointResult& p) { return p.SnrDb; });
        }, "The SNR of each point, dB.")
        .def_property_readonly("sigma", [](const SweepResult& r) {
            return PointColumn(r, "float64", [](const PointResult& p) { return p.Sigma; });
        }, "The noise's standard deviation at each point, display units.")
        .def_property_readonly("seconds", [](const SweepResult& r) {
            return PointColumn(r, "float64", [](const PointResult& p) { return p.Seconds; });
        }, "How long each point ran.")
        .def_property_readonly("incomplete", [](const SweepResult& r) {
            return PointColumn(r, "bool", [](const PointResult& p) { return !p.Complete(); });
        }, "True for a point cut short by Ctrl-C.")
        .def_readonly("interrupted", &SweepResult::Interrupted, "The last point was cut short by Ctrl-C.")
        .def_readonly("threads", &SweepResult::Threads, "The worker threads that ran it.")
        .def_readonly("settings", &SweepResult::Settings, "The Settings it ran with.")
        .def_property_readonly("detectors", [](const SweepResult& r) {
            py::list names;
            for (DetectorKind kind : ChosenDetectors(r.Settings.Engine)) names.append(std::string(DetectorName(kind)));
            return names;
        }, "The chosen detectors' names, in the engine's order.")
        .def_property_readonly("bits", [](const SweepResult& r) {
            return Column(r, "uint64", [](const DetectorFigures& f) { return f.Bits; });
        }, "The bits counted, per detector.")
        .def_property_readonly("errors", [](const SweepResult& r) {
            return Column(r, "uint64", [](const DetectorFigures& f) { return f.Errors; });
        }, "The bit errors (by importance sampling, those under the bias, unweighted).")
        .def_property_readonly("events", [](const SweepResult& r) {
            return Column(r, "uint64", [](const DetectorFigures& f) { return f.Events; });
        }, "The error events: errors at most 16 bits apart.")
        .def_property_readonly("ber", [](const SweepResult& r) {
            return Column(r, "float64", [](const DetectorFigures& f) { return OrNan(f.Ber); });
        }, "The bit error rate.")
        .def_property_readonly("low", [](const SweepResult& r) {
            return Column(r, "float64", [](const DetectorFigures& f) {
                // The interval is optional like the rate, and NaN stands for a missing one so that
                // the column keeps one value a point.
                return f.Interval ? f.Interval->Low : std::numeric_limits<double>::quiet_NaN();
            });
        }, "The lower end of the rate's 95 % interval.")
        .def_property_readonly("high", [](const SweepResult& r) {
            return Column(r, "float64", [](const DetectorFigures& f) {
                return f.Interval ? f.Interval->High : std::numeric_limits<double>::quiet_NaN();
            });
        }, "The upper end of the rate's 95 % interval.")
        .def_property_readonly("theory", [](const SweepResult& r) {
            return Column(r, "float64", [](const DetectorFigures& f) { return OrNan(f.Theory); });
        }, "The textbook rate beside the measured one, where there is one.")
        .def_property_readonly("predicted", [](const SweepResult& r) {
            return Column(r, "float64", [](const DetectorFigures& f) {
                return f.Predicted ? f.Predicted->Ber : std::numeric_limits<double>::quiet_NaN();
            });
        }, "The Viterbi detector's rate predicted from its margins (Monte Carlo only).")
        .def_property_readonly("method", [](const SweepResult& r) {
            // Asked of each figure and not of the settings, because with method="auto" the points
            // of one run may be measured in different ways.
            return Column(r, "str", [](const DetectorFigures& f) { return std::string(MethodName(f)); });
        }, "How each figure was measured: monte-carlo or importance.")
        .def_property_readonly("stop", [](const SweepResult& r) {
            return Column(r, "str", [](const DetectorFigures& f) { return std::string(StopReasonName(f.Reason)); });
        }, "Why each point stopped for the detector: errors, precision, bits, time or interrupted.")
        .def("__getitem__", [](const SweepResult& r, const std::string& name) {
            // py::cast finds the Python object that already wraps r, so attr() goes through the
            // properties above and the result is not copied.
            py::dict columns("snr"_a = py::cast(r).attr("snr"));
            bool found = false;
            for (DetectorKind kind : ChosenDetectors(r.Settings.Engine)) found = found || DetectorName(kind) == name;
            // Only the chosen detectors are keys: after a run of threshold and viterbi,
            // result["npml"] raises KeyError although the engine knows that name.
            if (!found) throw py::key_error(name);
            // These names must match the properties registered above, snr having been added
            // already. A new column has to be entered here as well to appear in result["viterbi"].
            for (const char* column : {"bits", "errors", "events", "ber", "low", "high", "theory", "predicted",
                                       "method", "stop"}) {
                columns[column] = py::cast(r).attr(column)[py::str(name)];
            }
            return columns;
        }, py::arg("detector"), "One detector's columns, with the SNR, as a dict of arrays.")
        .def("__len__", [](const SweepResult& r) { return r.Points.size(); })
        .def("__str__", [](const SweepResult& r) {
            // pr4ber's table.
            const ResultTable table(r.Settings, r.Threads, r.Processes);
            std::string text = table.Header();
            for (const PointResult& point : r.Points) text += table.Row(point);
            return text;
        })
        .def("__repr__", [](const SweepResult& r) {
            return "<pr4ber.Result: " + std::to_string(r.Points.size()) + " points at " +
                   Join([&] {
                       // Taken from the points that ran, not from the settings: a run of 14, 16
                       // and 18 dB cut short in its second point reads "2 points at 14.0, 16.0 dB,
                       // interrupted".
                       std::vector<double> snr;
                       for (const PointResult& p : r.Points) snr.push_back(p.SnrDb);
                       return snr;
                   }()) +
                   " dB" + (r.Interrupted ? ", interrupted" : "") + ">";
        })
        .def("to_json", [](const SweepResult& r, const py::object& path) {
            // os.fspath takes a string or a path object such as pathlib.Path and raises TypeError
            // for a number, so an integer is not mistaken for a file name.
            const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
            try {
                WriteFileAtomically(name, ResultJson(r));
            } catch (const std::runtime_error& e) {
                // Without this, pybind11 would turn a std::runtime_error into Python's
                // RuntimeError; a file that cannot be written is reported as ValueError, like the
                // module's other bad arguments.
                throw py::value_error(e.what());
            }
        }, py::arg("path"), R"(Writes pr4ber's JSON file of the run (--json): every setting and the results,
with the error events and margins. pr4ber --config reads it back and repeats
the run with the same counts, and so does run(config=path).)")
        .def("to_csv", [](const SweepResult& r, const py::object& path) {
            const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
            try {
                WriteFileAtomically(name, ResultCsv(r));
            } catch (const std::runtime_error& e) {
                throw py::value_error(e.what());
            }
        }, py::arg("path"), "Writes pr4ber's CSV file of the run (--csv): a row per point and detector.")
        .def("to_pandas", [](const SweepResult& r) {
            // Imported only when asked for, so the rest of the module works without pandas.
            const py::module_ pandas = py::module_::import("pandas");
            // The CSV text is read from memory and no file is written. The column types are those
            // pandas infers from the text.
            return pandas.attr("read_csv")(py::module_::import("io").attr("StringIO")(ResultCsv(r)));
        }, "A pandas DataFrame of the CSV file's rows and columns (needs pandas).");

    // The docstrings carry the signatures, which inspect and help() read.
    py::options options;
    // Holds until options goes out of scope at the end of this function. It comes after the two
    // classes, so their methods keep the signatures pybind11 generates.
    options.disable_function_signatures();
    // Accepting only **keywords makes a positional argument a TypeError. The local settings last
    // until RunInPython returns, as its Reporter refers to them.
    module.def("run", [](const py::kwargs& keywords) {
        const RunSettings settings = SettingsFromKeywords(keywords, "run");
        const py::object progress = keywords.contains("progress") ? py::object(keywords["progress"]) : py::none();
        return RunInPython(settings, progress);
    }, RunDoc);

    module.def("load", [](const py::object& path) {
        // The path goes in as the text of --config, so the file is read by the same code as the
        // command line's option.
        OptionTexts options{{"--config", py::str(py::module_::import("os").attr("fspath")(path))}};
        RunSettings settings = SettingsFromOptions(options);
        // Checked here, so that a bad file fails at load(). Settings.run() hands its settings to
        // RunInPython without another check.
        CheckRunSettings(settings);
        return settings;
    }, LoadDoc);
}
