/*
 * Turns a dict of Python arguments into run settings by way of option texts. SettingsFromArguments
 * walks RunArguments, renders each value it finds in the dict through OptionText and ScalarText,
 * and gives the collected pairs to SettingsFromOptions, so that values are written as they would
 * be typed. A value of the wrong kind raises a Python TypeError that names the option.
 */
#include "python/arguments.h"

#include "results/rules.h"

#include <string>

namespace py = pybind11;

// Options are handed on in this table's order, not the dict's. The first bool marks an option that
// accepts a sequence, the second one that takes True or False.
const std::vector<OptionArgument> RunArguments{
    {"snr", "--snr", true},
    {"detectors", "--detectors", true},
    {"viterbi_delay", "--viterbi-delay"},
    {"predictor_order", "--predictor-order"},
    {"errors", "--errors"},
    {"method", "--method"},
    {"precision", "--precision"},
    {"max_bits", "--max-bits"},
    {"max_time", "--max-time"},
    {"seed", "--seed"},
    {"threads", "--threads"},
    {"batch_blocks", "--batch-blocks"},
    {"stop_at_zero", "--stop-at-zero", false, true},
    {"dc_offset", "--dc-offset"},
    {"wander", "--wander", true},
    {"asperity", "--asperity", true},
    {"phase", "--phase"},
    {"channel", "--channel"},
    {"density", "--density"},
    {"equaliser_taps", "--equaliser-taps"},
    {"jitter", "--jitter"},
    {"front_end", "--front-end"},
    {"target", "--target"},
    {"code", "--code"},
    {"sector", "--sector", false, true},
    {"ecc_t", "--ecc-t"},
    {"sectors", "--sectors"},
    {"config", "--config"},
};

namespace {

std::string TypeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// One value as the command line would have it typed: a number in the
// shortest form that reads back the same (Python's repr), a string as it is.
std::string ScalarText(const OptionArgument& argument, py::handle value) {
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    // numpy's booleans by name: looking numpy up would cost a run that has no
    // use for it the import.
    if (py::isinstance<py::bool_>(value) || TypeName(value) == "bool_") {
        // Python's bool is a kind of int, so True would otherwise pass the next test and become 1.
        throw py::type_error(std::string(argument.Option) + " takes a number, not a bool");
    }
    // Tried before `__float__`, which Python's int has too: as a float, 2**53 + 1 would turn into
    // 2**53.
    if (py::hasattr(value, "__index__")) return py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
    if (py::hasattr(value, "__float__")) return py::repr(py::float_(py::reinterpret_borrow<py::object>(value)));
    if (py::hasattr(value, "__fspath__")) {
        return py::str(py::module_::import("os").attr("fspath")(value));
    }
    throw py::type_error(std::string(argument.Option) + " takes a number or a string, not " + TypeName(value));
}

std::string OptionText(const OptionArgument& argument, py::handle value) {
    // Strings can be iterated as well, so they are ruled out first and never split into
    // characters. The list `[4, 5.5]` becomes `4,5.5`.
    const bool sequence = !py::isinstance<py::str>(value) && py::hasattr(value, "__iter__");
    if (!sequence) return ScalarText(argument, value);
    if (!argument.List) {
        throw py::type_error(std::string(argument.Option) + " takes one value, not a " + TypeName(value));
    }
    std::string text;
    for (py::handle item : value) {
        if (!text.empty()) text += ',';
        text += ScalarText(argument, item);
    }
    return text;
}

}  // namespace

RunSettings SettingsFromArguments(const py::dict& arguments) {
    OptionTexts options;
    for (const OptionArgument& argument : RunArguments) {
        if (!arguments.contains(argument.Name)) continue;
        const py::object value = arguments[argument.Name];
        if (value.is_none()) continue;
        if (argument.Flag) {
            if (!py::isinstance<py::bool_>(value)) {
                throw py::type_error(std::string(argument.Option) + " takes True or False, not " + TypeName(value));
            }
            // False adds nothing, just as if the argument had been left out or were None; True
            // gives the option with an empty text.
            if (value.cast<bool>()) options.emplace_back(argument.Option, "");
            continue;
        }
        options.emplace_back(argument.Option, OptionText(argument, value));
    }
    RunSettings settings = SettingsFromOptions(options);
    CheckRunSettings(settings);
    return settings;
}
