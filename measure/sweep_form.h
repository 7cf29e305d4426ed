// The settings of a sweep as a person types them: the SNR range, the
// detectors, the channel (its fault, or the Lorentzian channel) with its
// parameters, the target the Viterbi detector decides, and the errors and
// bits per point. Every field is checked as it changes, by pr4ber's own rules; a
// refusal shows next to its field, and there are no settings to run until
// every field is right. A refused field is framed in red, and the refusal
// is written under its row.
#pragma once

#include "channel/channel.h"
#include "results/settings.h"

#include <QWidget>

#include <array>
#include <map>
#include <utility>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;

class SweepForm : public QWidget {
    Q_OBJECT

public:
    // Starts from the defaults (14 to 20 dB in steps of 1, every detector,
    // pr4ber's errors and bits per point) and the given item of the scope's
    // Channel menu with its parameters.
    explicit SweepForm(ChannelFault fault, QWidget* parent = nullptr);

    // The settings typed, or none while a field is refused.
    const std::optional<RunSettings>& Settings() const { return settings_; }
    // The refusal next to a field (one of those below), empty when it is right.
    QString Refusal(const QWidget* field) const;
    // Chooses a channel, with the parameters the scope's Channel menu gives it.
    void ChooseFault(ChannelFault fault);
    // Chooses a target by pr4ber's name of it ("epr4", "gpr:5"); false for a
    // name it does not know.
    bool ChooseTarget(const std::string& name);
    // The detectors' boxes as they stand for PR4: those that decide PR4's
    // levels only as the person left them, while another target holds them
    // unchecked.
    std::array<bool, DetectorKinds> Pr4Detectors() const;

    // The fields.
    QLineEdit* From;
    QLineEdit* To;
    QLineEdit* Step;
    std::array<QCheckBox*, DetectorKinds> Detectors;
    QWidget* DetectorBox;  // the three check boxes, the field of their refusal
    QComboBox* Fault;
    std::array<QLineEdit*, 3> FaultParameters;  // as many shown as the channel has
    QComboBox* TargetChoice;  // PR4, EPR4, E2PR4, then designed targets of 3 to 6 taps
    QLineEdit* Errors;
    QLineEdit* Bits;

signals:
    // After every change, once the fields have been checked again.
    void Changed();

private:
    // A parameter of the chosen channel: of its fault, or of the Lorentzian
    // channel.
    struct Parameter {
        const char* Label;
        const char* Unit;
        const char* Option;  // the name pr4ber's checks give it
        bool Whole;          // a count, not any number
        double (*Get)(const EngineSettings&);
        void (*Set)(EngineSettings&, double);
    };
    static std::vector<Parameter> ParametersOf(ChannelFault fault);
    // The engine's settings of the channel as the scope's Channel menu has it.
    static EngineSettings ChannelPreset(ChannelFault fault);

    // A row of fields, and under it the refusals of its fields, each named.
    struct Row {
        std::vector<std::pair<QString, const QWidget*>> Fields;
        QLabel* Refusals;
    };
    void AddRow(QVBoxLayout* rows, QHBoxLayout* fields, std::vector<std::pair<QString, const QWidget*>> named);
    void ShowFaultParameters();
    // Greys out the detectors that decide PR4's levels only while another
    // target is chosen, and gives back what they were when PR4 returns.
    void ShowTargetsDetectors();
    void Check();

    std::vector<Row> rows_;
    std::map<const QWidget*, QString> problems_;
    std::array<QLabel*, 3> parameterLabels_;
    std::array<QLabel*, 3> parameterUnits_;
    QLabel* other_;  // a refusal that no single field answers for
    // The PR4-only detectors' boxes as the person left them, while another
    // target holds them unchecked.
    std::optional<std::array<bool, DetectorKinds>> pr4Detectors_;
    std::optional<RunSettings> settings_;
};
