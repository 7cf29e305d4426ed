// samples() and score(): the engine's own bits, samples and decisions as
// numpy arrays, and its error counter over any decisions, so that a detector
// written in Python is measured on the very samples, and by the very count,
// that the engine's are.
#include "ber/blocks/block.h"
#include "ber/counting/error_counter.h"
#include "ber/counting/interval.h"
#include "ber/engine/engine.h"
#include "ber/theory/theory.h"
#include "python/arguments.h"
#include "python/bindings.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// Enough for a notebook's look at the samples (a few hundred MB of arrays);
// error rates of more bits are run()'s.
constexpr std::uint64_t MaxSampleBits = 100'000'000;

// The keywords of run() that make a channel and its detectors.
constexpr const char* SampleKeywords[] = {"detectors", "viterbi_delay", "seed",     "dc_offset",
                                          "wander",    "asperity",      "phase",    "channel",
                                          "density",   "equaliser_taps", "jitter",  "front_end", "config",
                                          "predictor_order"};

// Takes whatever Python accepts as an index, numpy's integers included. Floats have no __index__,
// so 1e6 is a TypeError even though it is whole; True has one, being an int, and is therefore
// refused by name.
std::uint64_t WholeNumber(const char* what, const py::object& value, std::uint64_t low, std::uint64_t high) {
    if (py::isinstance<py::bool_>(value) || !py::hasattr(value, "__index__")) {
        throw py::type_error(std::string(what) + " takes a whole number, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    const py::int_ number(value);
    // Compared as Python integers, which have no size limit, before the cast: -1 or 2**70 gets the
    // message with the range instead of a failed conversion.
    if (number < py::int_(low) || number > py::int_(high)) {
        throw py::value_error(std::string(what) + " " + std::string(py::repr(number)) + " lies outside " +
                              std::to_string(low) + " to " + std::to_string(high));
    }
    return number.cast<std::uint64_t>();
}

// The dict's keys become attributes, so a caller writes out.samples rather than out["samples"].
py::object Namespace(py::dict fields) {
    return py::module_::import("types").attr("SimpleNamespace")(**fields);
}

py::object Samples(const py::object& bitsArgument, const py::object& snr, const py::kwargs& keywords) {
    // The single SNR goes in as a list of one, the form in which run() takes its points, and gets
    // the same checks.
    py::dict arguments("snr"_a = py::make_tuple(snr));
    py::object firstBlock = py::int_(0);
    for (const auto& [key, value] : keywords) {
        const std::string name = py::str(key);
        // block is no option of the command line, so it is kept out of the arguments and checked
        // separately below.
        if (name == "block") {
            firstBlock = py::reinterpret_borrow<py::object>(value);
            continue;
        }
        // Narrower than run(): a keyword that only governs when a run stops, such as max_bits or
        // errors, has no meaning for a fixed number of bits and raises TypeError.
        if (std::ranges::find(SampleKeywords, name, [](const char* k) { return std::string(k); }) ==
            std::end(SampleKeywords)) {
            throw py::type_error("samples() got an unexpected keyword argument '" + name + "'");
        }
        arguments[key] = value;
    }
    const RunSettings settings = SettingsFromArguments(arguments);
    // At least 1, so the arrays below are not empty, and checked before they are allocated.
    const std::uint64_t bits = WholeNumber("bits", bitsArgument, 1, MaxSampleBits);
    const std::uint64_t block = WholeNumber("block", firstBlock, 0, std::numeric_limits<std::uint32_t>::max());
    const EngineSettings& engine = settings.Engine;
    const double snrDb = settings.SnrDb.front();

    const auto n = static_cast<py::ssize_t>(bits);
    py::array_t<std::uint8_t> data(n), written(n);
    py::array_t<float> samples(n), noise(n);
    py::dict decisions;
    // Plain pointers for the loop that runs without the GIL. They stay valid because the decisions
    // dict holds a reference to each array after the local handle is gone.
    std::vector<std::pair<DetectorKind, std::uint8_t*>> decided;
    for (DetectorKind kind : AllDetectors) {
        if (!engine.Detectors[static_cast<int>(kind)]) continue;
        py::array_t<std::uint8_t> array(n);
        decided.emplace_back(kind, array.mutable_data());
        decisions[py::str(std::string(DetectorName(kind)))] = array;
    }
    {
        std::uint8_t* dataOut = data.mutable_data();
        std::uint8_t* writtenOut = written.mutable_data();
        float* samplesOut = samples.mutable_data();
        float* noiseOut = noise.mutable_data();
        // From here to the end of this scope no Python object may be touched, hence the pointers
        // taken above. The GIL is back before the namespace is built.
        py::gil_scoped_release release;
        // The engine's one-block path, which its bundles of blocks match bit
        // for bit: block b of the point is block b of any run at this SNR.
        BlockSimulator simulator(MonteCarloPlan(engine, snrDb, engine.Detectors));
        simulator.KeepNoise();
        for (std::uint64_t done = 0, b = block; done < bits; ++b) {
            // The last block is cut to what is left: 100000 bits from block 0 take 65536 of block
            // 0 and 34464 of block 1.
            const int counted = static_cast<int>(std::min<std::uint64_t>(BlockBits, bits - done));
            simulator.Run(b, counted);
            const auto counted_ = static_cast<std::size_t>(counted);
            // Data, samples, noise and decisions are copied from the same offset behind the
            // warm-up, so index i means the same bit in each returned array.
            std::ranges::copy(simulator.Data().subspan(WarmupBits, counted_), dataOut + done);
            std::ranges::copy(simulator.Samples().subspan(WarmupBits, counted_), samplesOut + done);
            std::ranges::copy(simulator.Noise().subspan(WarmupBits, counted_), noiseOut + done);
            const std::span<const std::uint64_t> words = simulator.PrecodedWords();
            for (int i = 0; i < counted; ++i) {
                const int p = WarmupBits + i;
                // The written bits come packed, 64 to a word with the lowest bit first. With a
                // warm-up of 896 bits, i = 70 gives p = 966, which is bit 6 of word 15.
                writtenOut[done + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>((words[p / 64] >> (p % 64)) & 1);
            }
            for (const auto& [kind, out] : decided) {
                std::ranges::copy(simulator.Decisions(kind).subspan(WarmupBits, counted_), out + done);
            }
            done += static_cast<std::uint64_t>(counted);
        }
    }
    // block is the first block's number, which lets a caller go on where a call ended: after
    // 131072 bits from block 0, the next call takes block=2.
    return Namespace(py::dict("data"_a = data, "written"_a = written, "samples"_a = samples, "noise"_a = noise,
                              "decisions"_a = decisions, "snr"_a = snrDb, "sigma"_a = SigmaForSnr(snrDb),
                              "seed"_a = engine.Seed, "block"_a = block, "bits"_a = bits));
}

// Bits of 0 and 1 from any array of whole numbers or booleans.
py::array_t<std::uint8_t> BitArray(const char* what, const py::object& value) {
    // Lists are accepted as well as arrays. numpy makes an empty list a float64 array, which the
    // type check below refuses; an empty integer array passes.
    const py::array array = py::module_::import("numpy").attr("asarray")(value);
    const char kind = array.dtype().kind();
    // Floats are refused even when they are all 0.0 and 1.0, so samples passed in place of
    // decisions raise an error instead of being counted.
    if (kind != 'b' && kind != 'i' && kind != 'u') {
        throw py::type_error(std::string(what) + " takes bits, an array of 0 and 1 (integers or booleans), not an array of " +
                             std::string(py::str(array.dtype())));
    }
    if (array.ndim() != 1) throw py::value_error(std::string(what) + " takes a one-dimensional array of bits");
    const py::module_ numpy = py::module_::import("numpy");
    // Tested in the array's own type, before the conversion to bytes: that would wrap 256 to 0 and
    // 257 to 1 and hide the bad values.
    if (numpy.attr("any")(numpy.attr("logical_and")(numpy.attr("not_equal")(array, 0),
                                                    numpy.attr("not_equal")(array, 1)))
            .cast<bool>()) {
        throw py::value_error(std::string(what) + " holds values other than 0 and 1");
    }
    // Gives contiguous bytes, which Score reads through a bare pointer. A slice with a step, such
    // as a[::2], is copied for this; an array that already fits is used as it is.
    return py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

py::object Score(const py::object& decisionsArgument, const py::object& dataArgument, const py::object& blockArgument) {
    const py::array_t<std::uint8_t> decisions = BitArray("decisions", decisionsArgument);
    const py::array_t<std::uint8_t> data = BitArray("data", dataArgument);
    // Must precede the spans, which both take their length from data.
    if (decisions.size() != data.size()) {
        throw py::value_error("decisions and data differ in length (" + std::to_string(decisions.size()) + " against " +
                              std::to_string(data.size()) + ")");
    }
    const std::uint64_t stretch = WholeNumber("block", blockArgument, 0, std::numeric_limits<std::uint32_t>::max());
    const auto n = static_cast<std::size_t>(data.size());
    // The spans own nothing; the two arrays above keep the memory alive while the GIL is released.
    const std::span<const std::uint8_t> sent(data.data(), n), decided(decisions.data(), n);
    ErrorTally tally;
    std::vector<std::uint64_t> places;
    {
        py::gil_scoped_release release;
        // block=0 makes the whole input one stretch. Otherwise 150000 bits with block=65536 are
        // counted from 0, 65536 and 131072, the last stretch being 18928 bits long.
        const std::size_t step = stretch == 0 ? std::max<std::size_t>(n, 1) : static_cast<std::size_t>(stretch);
        std::vector<std::uint32_t> wrong;
        for (std::size_t first = 0; first < n; first += step) {
            const std::size_t length = std::min(step, n - first);
            // Emptied for each stretch, since the places in it are turned into places in the whole
            // input straight after the count.
            wrong.clear();
            // An event does not reach across the border of two stretches: errors at 65530 and
            // 65540 are 10 bits apart, yet count as two events with block=65536 and as one with
            // block=0.
            tally += CountErrors(sent.subspan(first, length), decided.subspan(first, length), nullptr, &wrong);
            // CountErrors numbers the places from the start of its stretch: place 4 in the stretch
            // that begins at 65536 is bit 65540 of the input.
            for (std::uint32_t w : wrong) places.push_back(first + w);
        }
    }
    const RateInterval interval = ErrorRateInterval(n, tally.Errors, tally.Events);
    // Empty input has no rate, so ber is NaN rather than a division by zero. where gets its own
    // copy of the places, as the vector ends with this call.
    return Namespace(py::dict("bits"_a = n, "errors"_a = tally.Errors, "events"_a = tally.Events,
                              "ber"_a = n == 0 ? std::numeric_limits<double>::quiet_NaN()
                                               : static_cast<double>(tally.Errors) / static_cast<double>(n),
                              "low"_a = interval.Low, "high"_a = interval.High,
                              "where"_a = py::array_t<std::uint64_t>(static_cast<py::ssize_t>(places.size()), places.data())));
}

// The signature is written by hand: its keywords are those of SampleKeywords plus block, and a
// change to that list belongs here too.
const char* const SamplesDoc = R"(samples($module, bits, snr, /, *, seed=None, detectors=None, viterbi_delay=None, predictor_order=None, dc_offset=None, wander=None, asperity=None, phase=None, channel=None, density=None, equaliser_taps=None, jitter=None, front_end=None, config=None, block=0)
--

The engine's own bits, samples and decisions at one SNR, as numpy arrays.

The counted bits of blocks block, block + 1, ... of the point (65536 bits a
block; the last one cut at `bits`, at most 1e8), exactly as every run at this
SNR and seed makes them, whatever its threads: run(snr=[snr],
max_bits=bits, errors=1e12) counts on these very bits. The keywords are run()'s,
with their defaults and checks. Returns a namespace of:

    data       the data bits (uint8)
    written    the written bits, data precoded by 1/(1 + D^2) mod 2 (uint8)
    samples    what the detectors see: the channel's output with its faults
               and noise, clipped (float32, display units, levels -100, 0, +100)
    noise      the white Gaussian noise in them (float32; on the Lorentzian
               channel, the noise before the equaliser)
    decisions  each chosen detector's decided data bits, by name (uint8)
    snr, sigma, seed, block, bits

Each block's detectors start cold on a warm-up of 896 bits before its counted
ones, which are left out here, and decide its last counted bit with their full
delay; score(decisions, data) counts them as the engine does.
)";

const char* const ScoreDoc = R"(score($module, decisions, data, /, *, block=65536)
--

Counts the errors of decisions against the data bits as the engine counts
them: the bit errors, the error events (errors at most 16 bits apart) and
the 95 % interval of the rate from the events (Poisson, scaled by the errors
per event). Each stretch of `block` bits is counted on its own, as the
engine counts its blocks, so that the counts of samples()' arrays are the
engine's; block=0 counts the whole as one stretch.

Returns a namespace of bits, errors, events, ber, low, high (the interval)
and where (the places of the errors).
)";

}  // namespace

void BindSamples(py::module_& module) {
    // The docstrings carry the signatures, which inspect and help() read.
    py::options options;
    // Ends with this function, as options goes out of scope; set before both definitions so that
    // neither gets a generated signature above its own.
    options.disable_function_signatures();
    // Only bits and snr are named here. The remaining keywords arrive in Samples as py::kwargs,
    // which does its own check for unknown ones.
    module.def("samples", &Samples, py::arg("bits"), py::arg("snr"), SamplesDoc);
    // block can be given by keyword only. Its default is the engine's block length, so arrays from
    // samples() are counted block by block without the caller's doing anything.
    module.def("score", &Score, py::arg("decisions"), py::arg("data"), py::kw_only(),
               py::arg("block") = py::int_(BlockBits), ScoreDoc);
}
