/*
 * Builds the sweep's fields and turns what they hold into a RunSettings, or into refusals beside
 * them. A typed number or a ticked detector goes straight to Check; a new channel first passes
 * through ShowFaultParameters and a new target through ShowTargetsDetectors, which change other
 * fields before Check runs. Check works out problems_ and settings_ afresh on each call and then
 * emits Changed, so Settings and Refusal report the outcome of its last run. Because Check reads
 * every field, no connected field may change in the constructor until all of them exist.
 */
#include "measure/sweep_form.h"

#include "channel/target.h"
#include "results/format.h"
#include "results/rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// A complaint of pr4ber's checks without the option or field it names, for
// showing next to the field: "--errors 0 lies outside ..." as "0 lies outside ...".
QString Without(const std::string& message, const std::string& option) {
    // A message that does not begin with the option keeps its words and loses just leading colons
    // and spaces. When nothing else is left, find_first_not_of gives npos and the erase empties
    // the text.
    std::string text = message;
    if (text.compare(0, option.size(), option) == 0) text.erase(0, option.size());
    text.erase(0, text.find_first_not_of(": "));
    return QString::fromStdString(text);
}

// A count as a person would type it: 1000000000 as 1e9.
QString CountText(std::uint64_t value) {
    // 1000000000 is divided nine times down to 1, giving "1e9"; 2500000 stops at 25 and 1000 has
    // three zeros, so both stay plain digits. The test for 10 or more also ends the loop at once
    // for 0.
    int zeros = 0;
    std::uint64_t v = value;
    while (v >= 10 && v % 10 == 0) {
        v /= 10;
        ++zeros;
    }
    if (v == 1 && zeros >= 4) return QString("1e%1").arg(zeros);
    return QString::number(value);
}

QLineEdit* NumberField(const QString& text) {
    // Made without a parent: the form takes ownership when the layout holding the field joins the
    // form's own layout.
    auto* field = new QLineEdit(text);
    field->setMaximumWidth(80);
    return field;
}

// The name the checks of a lone value go by (see Check).
const std::string Value = "value";

// The targets offered, by pr4ber's names, PR4 first.
const char* const TargetNames[] = {"pr4", "epr4", "e2pr4", "gpr:3", "gpr:4", "gpr:5", "gpr:6"};

QString TargetItem(const Target& target) {
    switch (target.Kind) {
    case TargetKind::Pr4: return "PR4, " + QString::fromStdString(TargetPolynomial(target));
    case TargetKind::Epr4: return "EPR4, " + QString::fromStdString(TargetPolynomial(target));
    // The character is the superscript two, so the item reads E²PR4.
    case TargetKind::E2pr4: return QString("E%1PR4, ").arg(QChar(0x00b2)) + QString::fromStdString(TargetPolynomial(target));
    case TargetKind::Designed: return QString("Designed, %1 taps").arg(target.Taps.size());
    }
    return {};
}

const char* const Pr4OnlyTip =
    "The sliding window and the fixed threshold decide PR4's levels only: choose the PR4 target to use them.";

}  // namespace

// The order of the entries is the order of the fields in FaultParameters, which has room for
// three. Each Option must match the start of the message CheckRunSettings gives for that value,
// since Without strips it; where one option takes several values, the name of the value is part of
// it.
std::vector<SweepForm::Parameter> SweepForm::ParametersOf(ChannelFault fault) {
    using E = EngineSettings;
    switch (fault) {
    case ChannelFault::Clean: return {};
    case ChannelFault::DcOffset:
        return {{"Offset", "units", "--dc-offset", false, [](const E& e) { return e.Faults.DcOffset; },
                 [](E& e, double v) { e.Faults.DcOffset = v; }}};
    case ChannelFault::BaselineWander:
        return {{"Amplitude", "units", "--wander: AMPLITUDE", false, [](const E& e) { return e.Faults.WanderAmplitude; },
                 [](E& e, double v) { e.Faults.WanderAmplitude = v; }},
                {"Period", "bits", "--wander: PERIOD", false, [](const E& e) { return e.Faults.WanderPeriod; },
                 [](E& e, double v) { e.Faults.WanderPeriod = v; }}};
    case ChannelFault::ThermalAsperity:
        return {{"Jump", "units", "--asperity: AMPLITUDE", false, [](const E& e) { return e.Faults.AsperityAmplitude; },
                 [](E& e, double v) { e.Faults.AsperityAmplitude = v; }},
                {"Decay time", "bits", "--asperity: TAU", false, [](const E& e) { return e.Faults.AsperityTau; },
                 [](E& e, double v) { e.Faults.AsperityTau = v; }},
                {"Mean spacing", "bits", "--asperity: SPACING", false,
                 [](const E& e) { return e.Faults.AsperitySpacing; }, [](E& e, double v) { e.Faults.AsperitySpacing = v; }}};
    case ChannelFault::SamplingPhase:
        return {{"Phase", "bit late", "--phase", false, [](const E& e) { return e.Faults.SamplingPhase; },
                 [](E& e, double v) { e.Faults.SamplingPhase = v; }}};
    // The equaliser's count is held at 1e9 before the cast, because converting a double beyond the
    // range of int is undefined. A typed 1e12 thus reaches the checks as 1000000000 taps.
    case ChannelFault::Lorentzian:
        return {{"Density", "PW50/T", "--density", false, [](const E& e) { return e.Channel.Density; },
                 [](E& e, double v) { e.Channel.Density = v; }},
                {"Equaliser", "taps", "--equaliser-taps", true,
                 [](const E& e) { return static_cast<double>(e.Channel.EqualiserTaps); },
                 [](E& e, double v) { e.Channel.EqualiserTaps = static_cast<int>(std::min(v, 1e9)); }},
                {"Jitter", "bit", "--jitter", false, [](const E& e) { return e.Channel.Jitter; },
                 [](E& e, double v) { e.Channel.Jitter = v; }}};
    }
    return {};
}

// ShowFaultParameters fills the fields from this and Check starts from it too, so a channel's
// first texts and the settings under them agree. Whatever is neither fault nor channel stays at
// the engine's defaults.
EngineSettings SweepForm::ChannelPreset(ChannelFault fault) {
    EngineSettings e;
    e.Faults = FaultPreset(fault);
    // The scope's Lorentzian channel is the engine's default one: density 2,
    // through 11 taps.
    if (fault == ChannelFault::Lorentzian) e.Channel.Model = ChannelModel::Lorentzian;
    return e;
}

SweepForm::SweepForm(ChannelFault fault, QWidget* parent) : QWidget(parent) {
    const EngineSettings defaults;
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Adds a label for `field` (its buddy), the field and its unit.
    const auto labelled = [](QHBoxLayout* row, const QString& text, QWidget* field, const QString& unit) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        auto* units = new QLabel(unit);
        row->addWidget(units);
        row->addSpacing(8);
        // Both labels go back to the caller: the channel's parameters have theirs rewritten and
        // hidden later, and the row of counts moves a buddy.
        return std::pair(label, units);
    };

    From = NumberField("14");
    To = NumberField("20");
    Step = NumberField("1");
    auto* snr = new QHBoxLayout;
    labelled(snr, "SNR &from", From, "dB");
    labelled(snr, "&to", To, "dB");
    labelled(snr, "in ste&ps of", Step, "dB");
    AddRow(rows, snr, {{"from", From}, {"to", To}, {"step", Step}});

    // A widget rather than a bare layout, because problems_ is keyed by widget and a refusal of
    // the detectors concerns the boxes together.
    DetectorBox = new QWidget;
    auto* boxes = new QHBoxLayout(DetectorBox);
    boxes->setContentsMargins(0, 0, 0, 0);
    // The data-dependent NPML's box says "DD" alone, its tooltip the rest:
    // the row keeps the form within the window's least width.
    const char* const names[] = {"Sliding &window", "Fixed t&hreshold", "V&iterbi", "&NPML", "&DD"};
    // The names are indexed by the number of the DetectorKind. This catches a kind added without a
    // name, but not a change in their order.
    static_assert(std::size(names) == DetectorKinds);
    for (int d = 0; d < DetectorKinds; ++d) {
        Detectors[d] = new QCheckBox(names[d]);
        if (d == static_cast<int>(DetectorKind::Npml)) {
            Detectors[d]->setToolTip("Noise-predictive Viterbi detector (npml), of order 2, on the target's trellis");
        }
        if (d == static_cast<int>(DetectorKind::DdNpml)) {
            Detectors[d]->setToolTip("Data-dependent NPML (ddnpml), of order 2, on the target's trellis");
        }
        // Set before the connect below: a toggled signal here would run Check while the target,
        // channel and count fields are still unset pointers.
        Detectors[d]->setChecked(defaults.Detectors[d]);
        boxes->addWidget(Detectors[d]);
        connect(Detectors[d], &QCheckBox::toggled, this, &SweepForm::Check);
    }
    auto* detectors = new QHBoxLayout;
    detectors->addWidget(new QLabel("Detectors"));
    detectors->addWidget(DetectorBox);
    detectors->addSpacing(8);
    // The levels the Viterbi detector decides: those of the ideal channel,
    // or those the Lorentzian channel's equaliser shapes the readback to.
    TargetChoice = new QComboBox;
    // The result of ParseTarget is dereferenced, so each entry of TargetNames must be a name it
    // knows. That name is kept as the item's data, from which ChooseTarget finds the item and
    // Check parses the target again.
    for (const char* name : TargetNames) TargetChoice->addItem(TargetItem(*ParseTarget(name)), QString(name));
    TargetChoice->setToolTip("The target of the Viterbi detector, and the levels of the ideal channel; a designed "
                             "target is computed with the equaliser for the Lorentzian channel at each point");
    labelled(detectors, "Tar&get", TargetChoice, "");
    AddRow(rows, detectors, {{"detectors", DetectorBox}, {"target", TargetChoice}});

    // The items follow the scope's Channel menu, in the order of ChannelFault.
    Fault = new QComboBox;
    Fault->addItems({"Clean", "DC offset", "Baseline wander", "Thermal asperity", "Sampling phase",
                     "Lorentzian, density 2"});
    auto* channel = new QHBoxLayout;
    labelled(channel, "Ch&annel", Fault, "");
    auto* parameters = new QHBoxLayout;
    std::vector<std::pair<QString, const QWidget*>> named;
    for (std::size_t i = 0; i < FaultParameters.size(); ++i) {
        FaultParameters[i] = NumberField("");
        // Label and unit start empty, and are kept so that ShowFaultParameters can write them for
        // the chosen channel.
        std::tie(parameterLabels_[i], parameterUnits_[i]) = labelled(parameters, "", FaultParameters[i], "");
        named.emplace_back(QString(), FaultParameters[i]);  // named by their labels
        connect(FaultParameters[i], &QLineEdit::textChanged, this, &SweepForm::Check);
    }
    channel->addLayout(parameters);
    AddRow(rows, channel, named);

    Errors = NumberField(CountText(defaults.TargetErrors));
    Bits = NumberField(CountText(defaults.MaxBits));
    auto* counts = new QHBoxLayout;
    labelled(counts, "&Errors per point", Errors, "per detector,");
    // The shortcut letter stands in the unit's label here, not in "at most", so that label needs
    // the field as its buddy for the key to reach it.
    labelled(counts, "at most", Bits, "&bits").second->setBuddy(Bits);
    AddRow(rows, counts, {{"errors", Errors}, {"bits", Bits}});

    other_ = new QLabel;
    other_->setWordWrap(true);
    other_->setStyleSheet("color: #b00000");
    other_->hide();
    rows->addWidget(other_);

    for (QLineEdit* field : {From, To, Step, Errors, Bits}) {
        connect(field, &QLineEdit::textChanged, this, &SweepForm::Check);
    }
    // Connected once the items are in: the first item added to an empty box moves its index from
    // -1 to 0, which would have called these before the later fields existed.
    connect(Fault, &QComboBox::currentIndexChanged, this, [this] { ShowFaultParameters(); });
    connect(TargetChoice, &QComboBox::currentIndexChanged, this, [this] {
        ShowTargetsDetectors();
        Check();
    });
    ChooseFault(fault);
    ShowFaultParameters();  // also when the fault was already the chosen one
}

void SweepForm::AddRow(QVBoxLayout* rows, QHBoxLayout* fields,
                       std::vector<std::pair<QString, const QWidget*>> named) {
    // The stretch takes the spare width, so the fields stay together at the left. The label under
    // them is hidden and takes no height until Check has a refusal to show in it.
    fields->addStretch(1);
    rows->addLayout(fields);
    auto* refusals = new QLabel;
    refusals->setStyleSheet("color: #b00000");
    refusals->setWordWrap(true);
    refusals->hide();
    rows->addWidget(refusals);
    rows_.push_back({std::move(named), refusals});
}

QString SweepForm::Refusal(const QWidget* field) const {
    // Answers from the last Check. A widget that is not among the form's fields gets an empty
    // string too.
    const auto it = problems_.find(field);
    return it == problems_.end() ? QString() : it->second;
}

// Relies on the items standing in the order of ChannelFault. Choosing the channel already shown
// emits no signal, so parameters typed for it are kept.
void SweepForm::ChooseFault(ChannelFault fault) { Fault->setCurrentIndex(static_cast<int>(fault)); }

bool SweepForm::ChooseTarget(const std::string& name) {
    // Looks for the name in the items' data, not their shown text, so just the names in
    // TargetNames are found: "gpr:5" is, "gpr:7" is not. A change of index runs
    // ShowTargetsDetectors and Check before this returns.
    const int index = TargetChoice->findData(QString::fromStdString(name));
    if (index < 0) return false;
    TargetChoice->setCurrentIndex(index);
    return true;
}

namespace {

// The Viterbi detector and the noise-predictive ones decide any target's
// levels; the sliding window and the fixed threshold PR4's alone.
bool DecidesAnyTarget(int d) {
    const auto kind = static_cast<DetectorKind>(d);
    return kind == DetectorKind::Viterbi || NoisePredictive(kind);
}

}  // namespace

std::array<bool, DetectorKinds> SweepForm::Pr4Detectors() const {
    std::array<bool, DetectorKinds> chosen{};
    for (int d = 0; d < DetectorKinds; ++d) chosen[d] = Detectors[d]->isChecked();
    // With EPR4 chosen the sliding window's box is unchecked, but if it was ticked under PR4 the
    // saved array still says true, and that is what comes back. The other detectors are read from
    // their boxes, which stay usable for any target.
    if (pr4Detectors_) {
        for (int d = 0; d < DetectorKinds; ++d) {
            if (!DecidesAnyTarget(d)) chosen[d] = (*pr4Detectors_)[d];
        }
    }
    return chosen;
}

void SweepForm::ShowTargetsDetectors() {
    // PR4 must stay the first entry of TargetNames for this test to hold.
    const bool pr4 = TargetChoice->currentIndex() == 0;
    // An empty pr4Detectors_ means PR4 was the target until now. The boxes are saved on that step
    // alone and before any is changed: saving again on the way from EPR4 to E2PR4 would store the
    // cleared boxes as the person's choice.
    if (!pr4 && !pr4Detectors_) {
        // As pr4ber does for another target unless told: its Viterbi detector alone.
        pr4Detectors_ = Pr4Detectors();
        // Leaves at least one detector ticked if the person had chosen just those that need PR4.
        // The tick stays when PR4 returns, since the loop below restores the PR4-only boxes alone.
        Detectors[static_cast<int>(DetectorKind::Viterbi)]->setChecked(true);
    }
    for (int d = 0; d < DetectorKinds; ++d) {
        if (DecidesAnyTarget(d)) continue;
        QCheckBox* box = Detectors[d];
        box->setEnabled(pr4);
        box->setToolTip(pr4 ? QString() : Pr4OnlyTip);
        // A box that really changes emits toggled and runs Check with the later boxes still to be
        // set; the Check that follows this method gives the final result.
        box->setChecked(pr4 ? (pr4Detectors_ ? (*pr4Detectors_)[d] : box->isChecked()) : false);
    }
    // Forgotten after the loop that reads it, so that the next move away from PR4 saves the boxes
    // anew.
    if (pr4) pr4Detectors_.reset();
}

void SweepForm::ShowFaultParameters() {
    const auto fault = static_cast<ChannelFault>(Fault->currentIndex());
    const std::vector<Parameter> parameters = ParametersOf(fault);
    const EngineSettings preset = ChannelPreset(fault);
    for (std::size_t i = 0; i < FaultParameters.size(); ++i) {
        const bool shown = i < parameters.size();
        FaultParameters[i]->setVisible(shown);
        parameterLabels_[i]->setVisible(shown);
        parameterUnits_[i]->setVisible(shown);
        // A hidden field keeps its old text, which does no harm: Check reads as many fields as the
        // channel has parameters.
        if (!shown) continue;
        parameterLabels_[i]->setText(parameters[i].Label);
        parameterUnits_[i]->setText(parameters[i].Unit);
        // Replaces what was typed with the preset. The label is written first because a changed
        // text runs Check at once, and Check names a refused parameter by its label.
        FaultParameters[i]->setText(QString::fromStdString(Shortest(parameters[i].Get(preset))));
    }
    // Needed even though the texts above may have run it: a channel without parameters sets no
    // text, and setting an equal text emits nothing.
    Check();
}

void SweepForm::Check() {
    std::map<const QWidget*, QString> problems;
    const auto refuse = [&](const QWidget* field, const QString& why) {
        if (!problems.contains(field)) problems[field] = why;
    };
    // Returns no value once the refusal is noted, so callers need only skip the field. The parsers
    // are given Value as the option's name, which Without then takes off the message. Exceptions
    // other than UsageError pass through.
    const auto parsed = [&](QLineEdit* field, const auto& parse) -> std::optional<decltype(parse(""))> {
        const std::string text = field->text().trimmed().toStdString();
        if (text.empty()) {
            refuse(field, "needs a number");
            return std::nullopt;
        }
        try {
            return parse(text);
        } catch (const UsageError& e) {
            refuse(field, Without(e.what(), Value));
            return std::nullopt;
        }
    };
    const auto real = [&](QLineEdit* field) {
        return parsed(field, [](const std::string& text) { return ParseReal(Value, text); });
    };
    const auto count = [&](QLineEdit* field) {
        return parsed(field, [](const std::string& text) { return ParseCount(Value, text); });
    };
    // Each value is checked by pr4ber's rules on its own, among the defaults,
    // so that every refused field shows at once.
    const auto check = [&](const QWidget* field, const std::string& option,
                           const std::function<void(RunSettings&)>& set) {
        RunSettings alone;
        set(alone);
        try {
            CheckRunSettings(alone);
        } catch (const UsageError& e) {
            refuse(field, Without(e.what(), option));
        }
    };

    // Gathers every value that could be read, while each is also tried alone. If any field is
    // refused this stays partly default and is never handed out.
    RunSettings s;
    const std::optional<double> from = real(From), to = real(To), step = real(Step);
    // A list of one point tests the end of the range by itself; the order of the ends and the step
    // are judged further down.
    if (from) check(From, "--snr", [&](RunSettings& r) { r.SnrDb = {*from}; });
    if (to) check(To, "--snr", [&](RunSettings& r) { r.SnrDb = {*to}; });
    // Written as a negation so that a NaN would be refused as well, which a test for 0 or less
    // would let through.
    if (step && !(*step > 0)) refuse(Step, "must be more than 0");
    // The ends are compared only when both are right, so that a wrong start is not also blamed on
    // the end. Equal ends are allowed.
    if (from && to && !problems.contains(From) && !problems.contains(To)) {
        if (*to < *from) {
            refuse(To, "lies below the first point");
        } else if (step && !problems.contains(Step)) {
            try {
                // The three values are joined again as from:to:step, such as 14:20:1, so that
                // pr4ber's own parser makes the points. Both ends have passed by now, so what it
                // still refuses is shown at the step.
                s.SnrDb = ParseSnrList(Value, Shortest(*from) + ":" + Shortest(*to) + ":" + Shortest(*step));
            } catch (const UsageError& e) {
                refuse(Step, Without(e.what(), Value));
            }
        }
    }

    // Another target has its own decision delay, as pr4ber gives it.
    const Target target = *ParseTarget(TargetChoice->currentData().toString().toStdString());
    // Used for the gathered settings and for the trials of detectors and target alike, so that
    // they all carry the same target and delay. PR4 keeps the default delay.
    const auto aim = [&](EngineSettings& e) {
        e.PrTarget = target;
        if (!target.IsPr4()) e.ViterbiDelay = DefaultViterbiDelay(target);
    };
    aim(s.Engine);
    for (int d = 0; d < DetectorKinds; ++d) s.Engine.Detectors[d] = Detectors[d]->isChecked();
    // The target goes into this trial too, so that the boxes are judged against the chosen target
    // rather than the default one.
    check(DetectorBox, "--detectors", [&](RunSettings& r) {
        aim(r.Engine);
        // Whether the channel suits the target is the target's field's refusal.
        if (target.Designed()) r.Engine.Channel.Model = ChannelModel::Lorentzian;
        r.Engine.Detectors = s.Engine.Detectors;
    });

    const auto fault = static_cast<ChannelFault>(Fault->currentIndex());
    const EngineSettings preset = ChannelPreset(fault);
    // The target on the chosen channel, with its fault as the scope gives
    // it: a designed target needs the Lorentzian channel, and the sampling
    // phase is PR4's.
    check(TargetChoice, "--target", [&](RunSettings& r) {
        aim(r.Engine);
        // Ticks the third detector, the Viterbi, and leaves the rest false, the unnamed ones
        // included. A refusal here then comes from the target and its channel, not from the boxes.
        r.Engine.Detectors = {false, false, true};
        r.Engine.Faults = preset.Faults;
        r.Engine.Channel = preset.Channel;
    });
    s.Engine.Faults = preset.Faults;
    s.Engine.Channel = preset.Channel;
    const std::vector<Parameter> parameters = ParametersOf(fault);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& p = parameters[i];
        std::optional<double> value;
        // A whole parameter is read by ParseCount and then widened, because Set takes a double for
        // either sort.
        if (!p.Whole) {
            value = real(FaultParameters[i]);
        } else if (const std::optional<std::uint64_t> whole = count(FaultParameters[i])) {
            value = static_cast<double>(*whole);
        }
        if (!value) continue;
        p.Set(s.Engine, *value);
        // The trial holds the channel's preset with this one value changed. A wander's period is
        // thus judged beside the preset amplitude, and a wrong amplitude typed next to it cannot
        // get the period refused.
        check(FaultParameters[i], p.Option, [&](RunSettings& r) {
            r.Engine.Faults = preset.Faults;
            r.Engine.Channel = preset.Channel;
            p.Set(r.Engine, *value);
        });
    }

    if (const auto errors = count(Errors)) {
        s.Engine.TargetErrors = *errors;
        check(Errors, "--errors", [&](RunSettings& r) { r.Engine.TargetErrors = *errors; });
    }
    if (const auto bits = count(Bits)) {
        s.Engine.MaxBits = *bits;
        check(Bits, "--max-bits", [&](RunSettings& r) { r.Engine.MaxBits = *bits; });
    }

    // Stored before Changed is emitted, so that a listener calling Refusal gets the state just
    // worked out.
    problems_ = problems;
    for (const Row& row : rows_) {
        QStringList lines;
        for (const auto& [name, field] : row.Fields) {
            const bool refused = problems.contains(field);
            // Only the fields that take text are framed; a refused one shows red.
            if (auto* edit = qobject_cast<QLineEdit*>(const_cast<QWidget*>(field))) {
                edit->setStyleSheet(refused ? "background: #ffe0e0" : "");
            }
            if (!refused) continue;
            QString label = name;
            for (std::size_t i = 0; i < FaultParameters.size(); ++i) {
                // These fields were given empty names because their meaning changes with the
                // channel; the current label serves instead, as in "period: needs a number".
                if (field == FaultParameters[i]) label = parameterLabels_[i]->text().toLower();
            }
            lines << label + ": " + problems.at(field);
        }
        row.Refusals->setText(lines.join('\n'));
        row.Refusals->setVisible(!lines.isEmpty());
    }
    // Cleared first, so that settings from an earlier run never outlive a refusal.
    settings_.reset();
    other_->clear();
    if (problems.empty()) {
        try {
            // The fields have passed one by one; this tries them together and finds what only a
            // combination breaks. It throws before settings_ is assigned, and with no single field
            // to blame the whole message goes to other_.
            CheckRunSettings(s);
            settings_ = s;
        } catch (const UsageError& e) {
            other_->setText(QString::fromUtf8(e.what()));
        }
    }
    other_->setVisible(!other_->text().isEmpty());
    // Comes last, when the settings, the refusals and the labels all agree.
    emit Changed();
}
