// The plot, drawn from a made-up result: its size, each chosen detector's
// colour and no other's, and the three file kinds.
#include "ber/blocks/block.h"
#include "ber/run/point.h"
#include "results/plots/qt_plotter.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <qcustomplot.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Two detectors over three points; the threshold detector is left out, so
// its colour must not appear.
SweepResult MadeUpResult() {
    SweepResult r;
    r.Settings.SnrDb = {14, 16, 18};
    r.Settings.Engine.Detectors = {true, false, true};
    r.Settings.Output.PlotWidth = 640;
    r.Settings.Output.PlotHeight = 480;
    const std::uint64_t slidingErrors[] = {4000, 1200, 200};
    const std::uint64_t viterbiErrors[] = {90, 20, 0};
    for (int p = 0; p < 3; ++p) {
        PointResult point;
        point.SnrDb = r.Settings.SnrDb[p];
        point.Sigma = 100 * std::pow(10.0, -point.SnrDb / 20);
        point.Bits = 1'000'000;
        point.Tallies[0] = {slidingErrors[p], slidingErrors[p] / 2};
        point.Tallies[2] = {viterbiErrors[p], viterbiErrors[p] / 2};
        point.Seconds = 0.1;
        r.Points.push_back(point);
    }
    return r;
}

int CountPixels(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).rgb() == colour.rgb();
    }
    return n;
}

class Plot : public ScratchFolderTest {
protected:
    std::string Draw(const std::string& name, const SweepResult& result = MadeUpResult()) {
        const std::string path = Path(name);
        MakeQtPlotter()->Draw(result, path);
        return path;
    }

    static std::string Head(const std::string& path, std::size_t n) {
        std::ifstream file(path, std::ios::binary);
        std::string text(n, '\0');
        file.read(text.data(), static_cast<std::streamsize>(n));
        return text;
    }
};

// A PNG of the size given, in which the sliding window's and the Viterbi
// detector's colours show and the threshold's, which was not chosen, not.
void ExpectSizeAndTheChosenColoursOnly(const std::string& path, int width, int height) {
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    EXPECT_GT(CountPixels(image, DetectorColour(DetectorKind::SlidingWindow)), 100);
    EXPECT_GT(CountPixels(image, DetectorColour(DetectorKind::Viterbi)), 100);
    EXPECT_EQ(CountPixels(image, DetectorColour(DetectorKind::Threshold)), 0);
}

TEST_F(Plot, PngHasItsSizeAndTheChosenDetectorsColoursOnly) {
    // The filled markers alone give dozens of pixels of the exact colour.
    ExpectSizeAndTheChosenColoursOnly(Draw("curves.png"), 640, 480);
    EXPECT_EQ(Files(), std::vector<std::string>{"curves.png"});  // no temporary file left
}

TEST_F(Plot, SvgAndPdfAreWrittenByTheirExtensions) {
    EXPECT_NE(Head(Draw("curves.svg"), 200).find("<svg"), std::string::npos);
    const std::string pdf = Head(Draw("curves.pdf"), 1 << 20);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // One page of the plot's size, a point to a pixel.
    EXPECT_NE(pdf.find("/MediaBox [0 0 640.000000 480.000000]"), std::string::npos);
    EXPECT_EQ(Files(), (std::vector<std::string>{"curves.pdf", "curves.svg"}));
}

// Importance-sampled points make a curve of their own, named so in the
// legend; a plot of counted points only has none.
TEST_F(Plot, NamesTheImportanceSampledCurveInTheLegend) {
    SweepResult r = MadeUpResult();
    r.Settings.Engine.Method = SamplingMethod::Auto;
    r.Settings.Engine.Precision = 0.1;
    WeightedEstimate w;
    w.Blocks = 63;
    w.Bits = w.Blocks * BlockBits;
    w.Hits = {13909, 7906};
    w.Ber = 3.9e-8;
    w.Interval = RateInterval{3.7e-8, 4.0e-8};
    r.Points[2].Weighted[2] = w;
    const std::string svg = Head(Draw("mixed.svg", r), 1'000'000);
    EXPECT_NE(svg.find("Viterbi, importance sampling"), std::string::npos);
    EXPECT_EQ(Head(Draw("counted.svg"), 1'000'000).find("importance sampling"), std::string::npos);
}

// The events plot of a short real run, the threshold left out: its size,
// and the colours of the two detectors drawn (bars and margins) only.
TEST_F(Plot, EventsPlotHasItsSizeAndTheChosenDetectorsColoursOnly) {
    SweepResult r = MadeUpResult();
    r.Settings.SnrDb = {15};
    r.Settings.Engine.MaxBits = 200'000;
    r.Settings.Engine.Threads = 1;
    Engine engine(r.Settings.Engine);
    r.Points = {RunPoint(engine, 15)};
    const std::string path = Path("why.png");
    MakeQtPlotter()->DrawEvents(r, path);
    ExpectSizeAndTheChosenColoursOnly(path, 960, 720);
    EXPECT_EQ(Files(), std::vector<std::string>{"why.png"});
}

TEST_F(Plot, NoEventsPlotBeforeAPointRan) {
    SweepResult r = MadeUpResult();
    r.Points.clear();
    EXPECT_THROW(MakeQtPlotter()->DrawEvents(r, Path("why.png")), std::runtime_error);
    EXPECT_TRUE(Files().empty());
}

// A window draws every new count into the plot it shows: each drawing must
// replace the one before, title and legend included.
TEST(PlotInAWindow, DrawingAgainReplacesTheEarlierDrawing) {
    SweepResult other = MadeUpResult();
    other.Settings.Engine.Detectors = {false, true, false};
    other.Settings.Engine.Faults.DcOffset = 30;
    other.Points.pop_back();
    other.Interrupted = true;

    QCustomPlot once, again;
    DrawErrorRates(once, MadeUpResult());
    DrawErrorRates(again, other);
    DrawErrorRates(again, MadeUpResult());
    EXPECT_EQ(once.toPixmap(640, 480).toImage(), again.toPixmap(640, 480).toImage());
}

}  // namespace
