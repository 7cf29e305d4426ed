// The error-rate window of the Measure menu, headless: its settings against
// pr4ber's JSON, its refusals, a run stopped from the window, what it saves
// and copies, and its place beside the scope.
#include "ber/blocks/block.h"
#include "ber/blocks/bundle.h"
#include "ber/run/point.h"
#include "measure/error_rate_window.h"
#include "measure/place_beside.h"
#include "measure/sweep_form.h"
#include "results/json_file.h"
#include "results/output_file.h"
#include "tests/support/scratch_folder.h"
#include "window/Kelmun1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Long enough for a loaded machine; a run that hangs fails here instead of
// at CTest's timeout.
constexpr int PatientMilliseconds = 60'000;

void ExpectSameSettings(const RunSettings& a, const RunSettings& b) {
    EXPECT_EQ(a.SnrDb, b.SnrDb);
    EXPECT_EQ(a.StopAtZero, b.StopAtZero);
    const EngineSettings &e = a.Engine, &f = b.Engine;
    EXPECT_EQ(e.Detectors, f.Detectors);
    EXPECT_EQ(e.ViterbiDelay, f.ViterbiDelay);
    EXPECT_EQ(e.Seed, f.Seed);
    EXPECT_EQ(e.TargetErrors, f.TargetErrors);
    EXPECT_EQ(e.MaxBits, f.MaxBits);
    EXPECT_EQ(e.MaxSeconds, f.MaxSeconds);
    EXPECT_EQ(e.Threads, f.Threads);
    EXPECT_EQ(e.MaxBatchBlocks, f.MaxBatchBlocks);
    EXPECT_EQ(e.Faults.DcOffset, f.Faults.DcOffset);
    EXPECT_EQ(e.Faults.WanderAmplitude, f.Faults.WanderAmplitude);
    EXPECT_EQ(e.Faults.WanderPeriod, f.Faults.WanderPeriod);
    EXPECT_EQ(e.Faults.AsperityAmplitude, f.Faults.AsperityAmplitude);
    EXPECT_EQ(e.Faults.AsperityTau, f.Faults.AsperityTau);
    EXPECT_EQ(e.Faults.AsperitySpacing, f.Faults.AsperitySpacing);
    EXPECT_EQ(e.Faults.SamplingPhase, f.Faults.SamplingPhase);
    EXPECT_EQ(e.Channel.Model, f.Channel.Model);
    EXPECT_EQ(e.Channel.Density, f.Channel.Density);
    EXPECT_EQ(e.Channel.EqualiserTaps, f.Channel.EqualiserTaps);
    EXPECT_EQ(e.Channel.Jitter, f.Channel.Jitter);
}

void Type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
}

void Choose(SweepForm* form, ChannelFault fault) { form->Fault->setCurrentIndex(static_cast<int>(fault)); }

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------------------
// The settings, typed into the form and carried to pr4ber

struct TypedSettings {
    const char* name;
    std::function<void(SweepForm*)> type;
    std::function<void(RunSettings&)> expect;  // changes to pr4ber's defaults
};

class SettingsRoundTrip : public ScratchFolderTest, public testing::WithParamInterface<TypedSettings> {};

// What the form gives is what it says, and pr4ber --config reads the JSON
// the window saves back into the very same settings.
TEST_P(SettingsRoundTrip, ThroughPr4bersJson) {
    ErrorRateWindow window(ChannelFault::Clean);
    GetParam().type(window.Form);
    ASSERT_TRUE(window.Form->Settings().has_value());
    const RunSettings typed = *window.Form->Settings();

    RunSettings expected;
    expected.SnrDb = {14, 15, 16, 17, 18, 19, 20};
    GetParam().expect(expected);
    ExpectSameSettings(typed, expected);

    SweepResult result;
    result.Settings = typed;
    WriteFileAtomically(Path("run.json"), ResultJson(result));
    ExpectSameSettings(ReadRunConfig(Path("run.json")), typed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorRateWindow, SettingsRoundTrip, testing::Values(
    TypedSettings{"Defaults", [](SweepForm*) {}, [](RunSettings&) {}},
    TypedSettings{"QuarterStepsTwoDetectorsAndCounts",
        [](SweepForm* f) { Type(f->From, "16"); Type(f->To, "17"); Type(f->Step, "0.25");
                           f->Detectors[0]->setChecked(false); Type(f->Errors, "1000"); Type(f->Bits, "2.5e7"); },
        [](RunSettings& s) { s.SnrDb = {16, 16.25, 16.5, 16.75, 17}; s.Engine.Detectors = {false, true, true};
                             s.Engine.TargetErrors = 1000; s.Engine.MaxBits = 25'000'000; }},
    TypedSettings{"DcOffset",
        [](SweepForm* f) { Choose(f, ChannelFault::DcOffset); Type(f->FaultParameters[0], "-12.5"); },
        [](RunSettings& s) { s.Engine.Faults.DcOffset = -12.5; }},
    TypedSettings{"BaselineWander",
        [](SweepForm* f) { Choose(f, ChannelFault::BaselineWander); Type(f->FaultParameters[1], "1000"); },
        [](RunSettings& s) { s.Engine.Faults.WanderAmplitude = 40; s.Engine.Faults.WanderPeriod = 1000; }},
    TypedSettings{"ThermalAsperity",
        [](SweepForm* f) { Choose(f, ChannelFault::ThermalAsperity); Type(f->FaultParameters[2], "5000"); },
        [](RunSettings& s) { s.Engine.Faults.AsperityAmplitude = 120; s.Engine.Faults.AsperityTau = 8;
                             s.Engine.Faults.AsperitySpacing = 5000; }},
    TypedSettings{"SamplingPhase",
        [](SweepForm* f) { Choose(f, ChannelFault::SamplingPhase); Type(f->FaultParameters[0], "-0.5"); },
        [](RunSettings& s) { s.Engine.Faults.SamplingPhase = -0.5; }},
    TypedSettings{"Lorentzian",
        [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[1], "15");
                           Type(f->FaultParameters[2], "0.05"); },
        [](RunSettings& s) { s.Engine.Channel = {.Model = ChannelModel::Lorentzian, .Density = 2,
                                                 .EqualiserTaps = 15, .Jitter = 0.05}; }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The Channel menu's fault, with the parameters the scope gives it.
TEST(ErrorRateWindow, StartsWithTheScopesFault) {
    ErrorRateWindow window(ChannelFault::ThermalAsperity);
    const SweepForm* form = window.Form;
    EXPECT_EQ(form->Fault->currentText(), "Thermal asperity");
    ASSERT_TRUE(form->Settings().has_value());
    const FaultSettings& f = form->Settings()->Engine.Faults;
    EXPECT_EQ(f.AsperityAmplitude, 120);
    EXPECT_EQ(f.AsperityTau, 8);
    EXPECT_EQ(f.AsperitySpacing, 64);
    EXPECT_FALSE(f.HasDcOffset() || f.HasWander() || f.HasSamplingPhase());
}

// ---------------------------------------------------------------------------
// Refusals

struct BadField {
    const char* name;
    std::function<void(SweepForm*)> spoil;
    std::function<const QWidget*(const SweepForm*)> field;
    const char* refusal;  // a part of what shows next to it
};

class Refusals : public testing::TestWithParam<BadField> {};

TEST_P(Refusals, ShowNextToTheFieldAndKeepRunOff) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    ASSERT_TRUE(window.RunButton->isEnabled());
    GetParam().spoil(window.Form);
    const QWidget* field = GetParam().field(window.Form);

    EXPECT_FALSE(window.Form->Settings().has_value());
    EXPECT_FALSE(window.RunButton->isEnabled());
    const QString refusal = window.Form->Refusal(field);
    EXPECT_TRUE(refusal.contains(GetParam().refusal)) << refusal.toStdString();
    const SweepForm* f = window.Form;
    const std::vector<const QWidget*> fields{f->From, f->To, f->Step, f->DetectorBox, f->Errors, f->Bits};
    for (const QWidget* other : fields) {
        if (other != field) {
            EXPECT_EQ(window.Form->Refusal(other), "");
        }
    }
    // Written where the person sees it.
    bool shown = false;
    for (const QLabel* label : window.Form->findChildren<QLabel*>()) {
        shown = shown || (label->isVisible() && label->text().contains(refusal));
    }
    EXPECT_TRUE(shown);

    window.Start();
    EXPECT_FALSE(window.Run().Running());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorRateWindow, Refusals, testing::Values(
    BadField{"FromAboveTo", [](SweepForm* f) { Type(f->From, "21"); },
             [](const SweepForm* f) { return f->To; }, "below the first point"},
    BadField{"StepZero", [](SweepForm* f) { Type(f->Step, "0"); },
             [](const SweepForm* f) { return f->Step; }, "more than 0"},
    BadField{"StepNegative", [](SweepForm* f) { Type(f->Step, "-1"); },
             [](const SweepForm* f) { return f->Step; }, "more than 0"},
    BadField{"TooManyPoints", [](SweepForm* f) { Type(f->Step, "0.001"); },
             [](const SweepForm* f) { return f->Step; }, "more than 1000 points"},
    BadField{"SnrNotANumber", [](SweepForm* f) { Type(f->From, "14dB"); },
             [](const SweepForm* f) { return f->From; }, "not a number"},
    BadField{"SnrOutOfRange", [](SweepForm* f) { Type(f->To, "70"); },
             [](const SweepForm* f) { return f->To; }, "lies outside -10 to 60 dB"},
    BadField{"NoDetector", [](SweepForm* f) { for (QCheckBox* d : f->Detectors) d->setChecked(false); },
             [](const SweepForm* f) { return f->DetectorBox; }, "no detector chosen"},
    BadField{"OffsetTooLarge", [](SweepForm* f) { Choose(f, ChannelFault::DcOffset); Type(f->FaultParameters[0], "2000"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside -1000 to 1000 units"},
    BadField{"WanderPeriodUnderABit", [](SweepForm* f) { Choose(f, ChannelFault::BaselineWander); Type(f->FaultParameters[1], "0.5"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "lies outside 1 to"},
    BadField{"AsperityWithoutDecay", [](SweepForm* f) { Choose(f, ChannelFault::ThermalAsperity); Type(f->FaultParameters[1], "0"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "more than 0 bits"},
    BadField{"PhaseBeyondHalfABit", [](SweepForm* f) { Choose(f, ChannelFault::SamplingPhase); Type(f->FaultParameters[0], "0.7"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside -0.5 to 0.5 bit"},
    BadField{"DensityTooHigh", [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[0], "5"); },
             [](const SweepForm* f) { return f->FaultParameters[0]; }, "lies outside 0.5 to 4 (PW50/T)"},
    BadField{"FractionalTaps", [](SweepForm* f) { Choose(f, ChannelFault::Lorentzian); Type(f->FaultParameters[1], "11.5"); },
             [](const SweepForm* f) { return f->FaultParameters[1]; }, "not a whole number"},
    BadField{"NoErrorTarget", [](SweepForm* f) { Type(f->Errors, "0"); },
             [](const SweepForm* f) { return f->Errors; }, "lies outside 1 to"},
    BadField{"FractionalBits", [](SweepForm* f) { Type(f->Bits, "1.5"); },
             [](const SweepForm* f) { return f->Bits; }, "not a whole number"},
    BadField{"EmptyBits", [](SweepForm* f) { Type(f->Bits, ""); },
             [](const SweepForm* f) { return f->Bits; }, "needs a number"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Runs

// Types a sweep of 14 dB, which ends by its errors at once, and 27 dB, which
// never ends: no detector errs there.
void TypeAPointAndAnEndlessOne(SweepForm* form) {
    Type(form->From, "14");
    Type(form->To, "27");
    Type(form->Step, "13");
    Type(form->Bits, "1e15");
}

// The table's cell in `row` under the column titled `title` (the second line
// of its header).
QString Cell(const QTableWidget* table, int row, const QString& title) {
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text().section('\n', 1) == title) {
            return table->item(row, c) ? table->item(row, c)->text() : QString();
        }
    }
    return "no column " + title;
}

// The title of the events plot, naming its point.
QString EventsTitle(const ErrorRateWindow& window) {
    const auto* title = qobject_cast<QCPTextElement*>(window.EventsPlot->plotLayout()->element(0, 0));
    return title ? title->text() : QString();
}

// Stopped from the window, the run ends within the blocks in work and keeps
// the point it finished, with the counts of the engine's own run of it; the
// table showed the point under way while it ran.
TEST(ErrorRateWindow, StopEndsTheRunWithinABlockAndKeepsTheFinishedPoint) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    TypeAPointAndAnEndlessOne(window.Form);
    QTest::mouseClick(window.RunButton, Qt::LeftButton);
    ASSERT_TRUE(window.Run().Running());
    EXPECT_FALSE(window.Form->isEnabled());
    EXPECT_TRUE(window.StopButton->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(window.Table->rowCount() == 2 && Cell(window.Table, 1, "bits").toULongLong() > 0,
                             PatientMilliseconds);
    EXPECT_EQ(Cell(window.Table, 1, "stop"), "running");
    EXPECT_EQ(Cell(window.Table, 0, "stop"), "errors");
    // The finished point's events show; the running one's not yet.
    EXPECT_TRUE(window.ShowEvents(0));
    EXPECT_TRUE(EventsTitle(window).contains("at 14 dB"));
    EXPECT_FALSE(window.ShowEvents(1));
    EXPECT_TRUE(window.EventsNote->text().contains("27 dB is still running"));

    QTest::mouseClick(window.StopButton, Qt::LeftButton);
    const std::uint64_t atStop = window.Run().Live().Bits;
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    // Each thread ends the bundle of blocks it had begun, and begins none.
    const auto bundle = static_cast<std::uint64_t>(lanes::BundleLanes(BestSimd())) * BlockBits;
    EXPECT_LE(window.Run().Live().Bits, atStop + static_cast<std::uint64_t>(window.Run().Result().Threads) * bundle);

    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_TRUE(result.Interrupted);
    EXPECT_FALSE(result.Points[1].Complete());
    EXPECT_EQ(result.Points[1].SnrDb, 27);
    const PointResult& kept = result.Points[0];
    EXPECT_EQ(kept.Reason, StopReason::Errors);

    EngineSettings alone = result.Settings.Engine;
    alone.Threads = 1;
    Engine engine(alone);
    const PointResult expected = RunPoint(engine, 14);
    EXPECT_EQ(kept.Bits, expected.Bits);
    for (int d = 0; d < DetectorKinds; ++d) {
        EXPECT_EQ(kept.Tallies[d].Errors, expected.Tallies[d].Errors);
        EXPECT_EQ(kept.Tallies[d].Events, expected.Tallies[d].Events);
    }

    EXPECT_EQ(Cell(window.Table, 1, "stop"), "INCOMPLETE (interrupted)");
    EXPECT_TRUE(window.windowTitle().contains("stopped at 27 dB")) << window.windowTitle().toStdString();
    EXPECT_TRUE(window.Form->isEnabled());
    EXPECT_TRUE(window.RunButton->isEnabled());
    EXPECT_FALSE(window.StopButton->isEnabled());
}

class Saving : public ScratchFolderTest {};

// What Save writes is pr4ber's files of the run, and Copy puts the table as
// shown on the clipboard.
TEST_F(Saving, WritesPr4bersFilesAndCopiesTheTable) {
    ErrorRateWindow window(ChannelFault::DcOffset);
    window.show();
    EXPECT_FALSE(window.SaveButton->isEnabled());
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Errors, "20");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    ASSERT_TRUE(window.SaveButton->isEnabled());
    const SweepResult result = window.Run().Result();
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_TRUE(window.windowTitle().contains("2 points measured"));

    for (const char* name : {"rates.csv", "rates.json", "rates.png", "rates.svg", "rates.pdf"}) {
        EXPECT_EQ(window.SaveTo(QString::fromStdString(Path(name))), "") << name;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"rates.csv", "rates.json", "rates.pdf", "rates.png", "rates.svg"}));

    std::istringstream csv(ReadFile(Path("rates.csv")));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line.rfind("snr_db,sigma,detector,bits,errors,events,ber,ber_low,ber_high,theory,stop,incomplete,", 0), 0u)
        << line;
    std::vector<std::string> rows;
    while (std::getline(csv, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);  // two points, three detectors
    EXPECT_EQ(rows[0].rfind("14,", 0), 0u);
    EXPECT_NE(rows[0].find(",sliding," + std::to_string(result.Points[0].Bits) + ","), std::string::npos);
    EXPECT_EQ(rows[5].rfind("15,", 0), 0u);

    ExpectSameSettings(ReadRunConfig(Path("rates.json")), result.Settings);
    EXPECT_EQ(ReadRunConfig(Path("rates.json")).Engine.Faults.DcOffset, 40);
    const QImage plot(QString::fromStdString(Path("rates.png")));
    EXPECT_EQ(plot.size(), QSize(800, 600));

    EXPECT_TRUE(window.SaveTo(QString::fromStdString(Path("rates.txt"))).contains(".csv, .json"));
    EXPECT_TRUE(window.SaveTo(QString::fromStdString(Path("no/such/folder/rates.csv"))).contains("cannot write"));

    QTest::mouseClick(window.CopyButton, Qt::LeftButton);
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("SNR dB\tsigma\tbits\tsliding window errors\tsliding window BER\t"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\tMb/s\ttime\tstop"));
    const QStringList first = lines[1].split('\t');
    ASSERT_EQ(first.size(), lines[0].split('\t').size());
    EXPECT_EQ(first[0], "14");
    EXPECT_EQ(first[2].toULongLong(), result.Points[0].Bits);
    EXPECT_EQ(first[3].toULongLong(), result.Points[0].Tallies[0].Errors);
}

// A click on a point's marker, or on its row, shows in the second tab how the
// detectors erred there; the theory's curve has no points to click.
TEST(ErrorRateWindow, AClickOnAPointShowsItsEvents) {
    ErrorRateWindow window(ChannelFault::Clean);
    window.show();
    Type(window.Form->From, "14");
    Type(window.Form->To, "15");
    Type(window.Form->Errors, "20");
    window.Start();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Run().Running(), PatientMilliseconds);
    EXPECT_EQ(window.Tabs->currentIndex(), 0);
    EXPECT_FALSE(window.EventsPlot->isVisible());

    window.Plot->replot();
    const QCPGraph* sliding = window.Plot->graph(0);
    ASSERT_EQ(sliding->dataCount(), 2);
    const QCPGraphData at15 = *sliding->data()->at(1);
    QTest::mouseClick(window.Plot, Qt::LeftButton, {}, sliding->coordsToPixels(at15.key, at15.value).toPoint());
    EXPECT_EQ(window.Tabs->currentIndex(), 1);
    EXPECT_TRUE(window.EventsPlot->isVisible());
    EXPECT_TRUE(EventsTitle(window).contains("at 15 dB")) << EventsTitle(window).toStdString();

    window.Tabs->setCurrentIndex(0);
    QTest::mouseClick(window.Table->viewport(), Qt::LeftButton, {},
                      window.Table->visualItemRect(window.Table->item(0, 0)).center());
    EXPECT_EQ(window.Tabs->currentIndex(), 1);
    EXPECT_TRUE(EventsTitle(window).contains("at 14 dB")) << EventsTitle(window).toStdString();
}

// ---------------------------------------------------------------------------
// Beside the scope

// Not counting Qt's global pool, which keeps its idle threads (drawing's
// helpers) for half a minute: they are Qt's, not the run's.
int ThreadsOfThisProcess() {
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Thread (pooled)") ++threads;
    }
    return threads;
}

class BesideTheScope : public testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->CreateForm(form);
    }
    void TearDown() override { delete form; }

    ErrorRateWindow* Open() {
        form->Errorrates1->Click();
        return form->findChild<ErrorRateWindow*>();
    }

    // Opens the window and starts a run that goes on until stopped.
    QPointer<ErrorRateWindow> OpenAndRun() {
        QPointer<ErrorRateWindow> window = Open();
        TypeAPointAndAnEndlessOne(window->Form);
        window->Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Run().Result().Points.size() == 1; }, PatientMilliseconds));
        return window;
    }

    TForm1* form = nullptr;
};

// The menu itself, first Error rates then Eye diagram, is tried with the eye
// window's tests.
TEST_F(BesideTheScope, OpensOneWindowWithTheChannelsFaultAndLeavesTheScopeRunning) {
    form->Show();
    form->Timer1->SetEnabled(true);

    form->DCoffset1->Click();
    ErrorRateWindow* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->Form->Fault->currentText(), "DC offset");
    EXPECT_EQ(window->Form->FaultParameters[0]->text(), "40");
    EXPECT_EQ(Open(), window);
    EXPECT_EQ(form->findChildren<ErrorRateWindow*>().size(), 1);
    EXPECT_TRUE(form->Timer1->Enabled());  // opening the window leaves the scope running
}

// Closing the window, or the scope with it, during a run ends the run and
// leaves no thread behind.
TEST_F(BesideTheScope, ClosingTheWindowOrTheScopeDuringARunLeavesNoThread) {
    form->Show();
    const int threads = ThreadsOfThisProcess();
    QPointer<ErrorRateWindow> window = OpenAndRun();
    ASSERT_TRUE(window->Run().Running());
    EXPECT_GT(ThreadsOfThisProcess(), threads);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), PatientMilliseconds);
    QTRY_COMPARE_WITH_TIMEOUT(ThreadsOfThisProcess(), threads, PatientMilliseconds);

    window = OpenAndRun();
    ASSERT_TRUE(window->Run().Running());
    delete form;
    form = nullptr;
    EXPECT_TRUE(window.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(ThreadsOfThisProcess(), threads, PatientMilliseconds);
}

// To the right of the scope where the screen has room, else to its left,
// else at the screen's right edge; narrowed to fit, never below its least width.
TEST(PlaceBeside, TakesTheSideWithRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget anchor;
    anchor.setGeometry(screen.x() + screen.width() / 2 - 100, screen.y() + 50, 200, 100);
    QWidget window;
    window.setMinimumWidth(screen.width() / 4);
    window.resize(screen.width() / 3, 100);

    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.x(), anchor.geometry().right() + 1 + 8);
    EXPECT_EQ(window.y(), anchor.y());
    EXPECT_LE(window.geometry().right(), screen.right());
    EXPECT_GE(window.width(), screen.width() / 4);

    anchor.move(screen.right() - 250, screen.y() + 50);
    window.resize(screen.width() / 3, 100);
    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.geometry().right(), anchor.x() - 1 - 8);

    anchor.setGeometry(screen.x() + 10, screen.y(), screen.width() - 20, 100);
    PlaceBeside(&window, &anchor);
    EXPECT_EQ(window.geometry().right(), screen.right());
}

}  // namespace
