// Whole-buffer pixel operations against plain per-byte models, on random
// bitmaps of awkward sizes: every pixel of the bitmap is compared, so a byte
// changed outside the covered rows or groups fails as surely as a wrong
// value, and the guard bytes catch writes beyond the bitmap.
#include "raster/raster.h"
#include "tests/support/test_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;  // a bitmap's pixels, bottom row first

// Goes row by row from y 0, so pixel (x, y) ends up at index y * width + x; in a 40-pixel-wide
// bitmap, (3, 2) is entry 83. The models below index their expected pixels by this order, so it
// must not change on its own.
Pixels Snapshot(const TestBitmap& bmp) {
    Pixels pixels;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) pixels.push_back(bmp.At(x, y));
    }
    return pixels;
}

// Takes its own snapshot and compares it with the prediction byte by byte, so a failing
// ASSERT_TRUE prints how many pixels differ and where. The expected pixels must come from a bitmap
// of the same size, as they are read at the snapshot's indices.
testing::AssertionResult Matches(const TestBitmap& bmp, const Pixels& expected) {
    const Pixels actual = Snapshot(bmp);
    int wrong = 0;
    std::size_t first = 0;
    // Walks from the last byte to the first, so that first ends up holding the lowest index that
    // differs. Testing i before the decrement lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = actual.size(); i-- > 0;) {
        if (actual[i] != expected[i]) {
            ++wrong;
            first = i;
        }
    }
    // Reported ahead of pixel differences, so a write outside the bitmap is named even when pixels
    // inside are wrong too.
    if (!bmp.GuardsIntact()) return testing::AssertionFailure() << "guard bytes overwritten";
    if (wrong == 0) return testing::AssertionSuccess();
    // Turns the flat index back into coordinates: entry 83 at width 40 is x 3, y 2. The values
    // below go through int because a stream would print a uint8_t as a character.
    const int w = bmp.Width();
    return testing::AssertionFailure()
           << wrong << " pixels differ; first at x " << first % w << ", y " << first / w << ": got "
           << int{actual[first]} << ", expected " << int{expected[first]};
}

// Keeps the value modulo 256, negatives included: 0x30A becomes 10 and -56 becomes 200. The models
// get their arguments through this, while the routines get the whole int.
std::uint8_t Low(int value) {
    return static_cast<std::uint8_t>(value);
}
// Takes an int so that the sum or difference can leave the byte range before it is limited: 250 +
// 10 gives 255 instead of wrapping to 4, and 5 - 10 gives 0.
std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Pixel values: half the time one of the byte-arithmetic edges or a value
// next to one of the routine's arguments, otherwise anything.
class PixelSource {
public:
    // The tests pass fixed seeds, so a failing trial comes back on the next run. Adding or
    // removing a draw shifts the values drawn after it.
    explicit PixelSource(unsigned seed) : random_(seed) {}

    // One draw picks the branch and a second picks the value. With one argument the list below has
    // 17 entries, so that argument's own byte turns up in about one pixel in 34 at least, against
    // one in 512 from the random half alone.
    std::uint8_t Next(std::initializer_list<int> arguments = {}) {
        if (random_() % 2 == 0) return static_cast<std::uint8_t>(random_());
        std::vector<int> near = {0, 1, 2, 7, 8, 15, 16, 31, 32, 127, 128, 129, 254, 255};
        for (int a : arguments) {
            // The neighbours are kept as ints and wrapped only by the cast on return: around 255
            // the list gets 254, 255 and 256, and 256 comes out as 0; around 0, -1 comes out as
            // 255.
            for (int d = -1; d <= 1; ++d) near.push_back(Low(a) + d);
        }
        return static_cast<std::uint8_t>(near[random_() % near.size()]);
    }

    // Passing the routine's arguments makes keys, limits and values on either side of them common
    // in the bitmap, so that comparisons off by one show up.
    void Fill(TestBitmap& bmp, std::initializer_list<int> arguments = {}) {
        for (int y = 0; y < bmp.Height(); ++y) {
            for (int x = 0; x < bmp.Width(); ++x) bmp.At(x, y) = Next(arguments);
        }
    }

    // An argument whose low byte is what counts: an edge value or anything,
    // with random bits above it, sometimes negative.
    int Argument() {
        // Two draws in three take one of these edges, the third takes any byte.
        static constexpr int Edges[] = {0, 1, 5, 10, 127, 128, 129, 200, 254, 255};
        const int low = random_() % 3 == 0 ? static_cast<int>(random_() % 256)
                                           : Edges[random_() % std::size(Edges)];
        // Gives -3 to 3, so the result runs from -768 to 1023. Low 10 with high 3 is 778, and low
        // 200 with high -1 is -56; Low() recovers 10 and 200, since multiples of 256 drop out. A
        // routine that used more than the low byte would part from its model.
        const int high = static_cast<int>(random_() % 7) - 3;
        return low + 256 * high;
    }

    // Gives 0 to bound - 1. The bound must be positive, since it is the divisor.
    int Below(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }

private:
    std::mt19937 random_;
};

// The height is the bitmap's and rowCount is what the routine is told to cover. Where rowCount is
// smaller, the rows above it must come through unchanged.
struct Geometry {
    int width;
    int height;
    int rowCount;
};

// Widths of one to 129 groups, with odd group counts over the covered rows.
// Rows of 456 bytes take every step of every set of vector lanes: the main
// loops of four vectors, single vectors, and the shorter or masked end; four
// or five rows of 1032 bytes run past the first 4 KB that MoveRows copies
// before it clears them.
std::vector<Geometry> BlockGeometries() {
    std::vector<Geometry> all;
    for (int width : {8, 16, 24, 40, 456, 512, 1032}) {
        for (int height : {2, 3, 5}) {
            // One row, all but the top row, and the full height. At height 2 the first two are the
            // same, which merely gives that shape more random trials.
            for (int rowCount : {1, height - 1, height}) all.push_back({width, height, rowCount});
        }
    }
    return all;
}

// Used for SCOPED_TRACE, whose text is printed only with a failure, for example "40 x 3, 2 rows".
std::string Describe(const Geometry& g) {
    return std::to_string(g.width) + " x " + std::to_string(g.height) + ", " +
           std::to_string(g.rowCount) + " rows";
}

// ---------------------------------------------------------------------------
// One bitmap, block view: rows x pitch bytes from row 0, whole 8-byte groups,
// each pixel by its rule.

struct PixelRuleCase {
    // Also used as the parameterised test's name suffix, so it must be unique within the suite and
    // made of characters GoogleTest allows there.
    const char* name;
    // One signature for the whole table: the lambdas drop the arguments their routine does not
    // take.
    void (*run)(RowTable, int rowCount, int a, int b);
    // Predicts one pixel from its old value and the arguments' low bytes, with no knowledge of
    // position or neighbours.
    std::uint8_t (*model)(std::uint8_t v, std::uint8_t a, std::uint8_t b);
};

// Test listings name the case instead of dumping its bytes.
void PrintTo(const PixelRuleCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelRuleModel : public testing::TestWithParam<PixelRuleCase> {};

// For each shape and trial, the prediction is made from a snapshot taken before the routine runs;
// the routine then works in place and the whole bitmap is compared.
TEST_P(PixelRuleModel, MatchesOnRandomBitmaps) {
    PixelSource source(7);
    for (const Geometry& g : BlockGeometries()) {
        for (int trial = 0; trial < 4; ++trial) {
            // Drawn before the bitmap is filled, because the fill places pixel values around them.
            const int a = source.Argument();
            const int b = source.Argument();
            SCOPED_TRACE(Describe(g) + ", arguments " + std::to_string(a) + ", " +
                         std::to_string(b));
            TestBitmap bmp(g.width, g.height);
            source.Fill(bmp, {a, b});
            Pixels expected = Snapshot(bmp);
            // Whole 8-byte groups over the covered rows taken as one run: 40 x 3 is 120 bytes, 15
            // groups. Bytes from here on keep their snapshot values in the prediction.
            const std::size_t covered = static_cast<std::size_t>(g.width * g.rowCount) / 8 * 8;
            for (std::size_t i = 0; i < covered; ++i) {
                expected[i] = GetParam().model(expected[i], Low(a), Low(b));
            }
            // Gets the arguments with their random high bits, where the model got only the low
            // bytes.
            GetParam().run(bmp.Rows(), g.rowCount, a, b);
            ASSERT_TRUE(Matches(bmp, expected));
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PixelRuleModel, testing::Values(
    PixelRuleCase{"FadeUp1",
        [](RowTable r, int n, int, int) { FadeUp1(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(v + 1); }},
    PixelRuleCase{"FadeDown1",
        [](RowTable r, int n, int, int) { FadeDown1(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(v - 1); }},
    PixelRuleCase{"FadeUpBy",
        [](RowTable r, int n, int step, int) { FadeUpBy(r, n, step); },
        [](std::uint8_t v, std::uint8_t step, std::uint8_t) { return Clamp(v + step); }},
    PixelRuleCase{"FadeDownBy",
        [](RowTable r, int n, int step, int) { FadeDownBy(r, n, step); },
        [](std::uint8_t v, std::uint8_t step, std::uint8_t) { return Clamp(v - step); }},
    PixelRuleCase{"FadeUpToCeiling",
        [](RowTable r, int n, int step, int ceiling) { FadeUpToCeiling(r, n, step, ceiling); },
        [](std::uint8_t v, std::uint8_t step, std::uint8_t ceiling) {
            // Pixels already over the ceiling are spared only when the ceiling is 128 or more.
            // With ceiling 200, 201 stays 201; with ceiling 100, 150 goes on to the next line and
            // is pulled down to 100.
            if (ceiling >= 128 && v > ceiling) return v;
            // The type is spelled out because the sum is an int and the ceiling a byte. Adding in
            // int matters: 250 + 10 against ceiling 255 gives 255, not a wrapped 4.
            return static_cast<std::uint8_t>(std::min<int>(v + step, ceiling));
        }},
    PixelRuleCase{"FadeDownExceptAbove",
        [](RowTable r, int n, int step, int limit) { FadeDownExceptAbove(r, n, step, limit); },
        [](std::uint8_t v, std::uint8_t step, std::uint8_t limit) {
            // The exemption again depends on the limit's top bit: with limit 200 and step 5, 201
            // stays and 200 becomes 195, but with limit 100, 220 still fades to 215.
            if (limit >= 128 && v > limit) return v;
            return Clamp(v - step);
        }},
    PixelRuleCase{"DoublePixels",
        [](RowTable r, int n, int, int) { DoublePixels(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(2 * v); }},
    PixelRuleCase{"HalvePixels",
        [](RowTable r, int n, int, int) { HalvePixels(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return static_cast<std::uint8_t>(v / 2); }},
    PixelRuleCase{"FadeRamps8",
        [](RowTable r, int n, int, int) { FadeRamps8(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(v % 8 != 0 ? v - 1 : 0); }},
    PixelRuleCase{"FadeRamps16",
        [](RowTable r, int n, int, int) { FadeRamps16(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(v % 16 != 0 ? v - 1 : 0); }},
    PixelRuleCase{"FadeRamps32",
        [](RowTable r, int n, int, int) { FadeRamps32(r, n); },
        [](std::uint8_t v, std::uint8_t, std::uint8_t) { return Clamp(v % 32 != 0 ? v - 1 : 0); }},
    PixelRuleCase{"PaintNonZero",
        [](RowTable r, int n, int colour, int) { PaintNonZero(r, n, colour); },
        [](std::uint8_t v, std::uint8_t colour, std::uint8_t) {
            // The typed zero keeps the lambda's deduced return type at uint8_t. A plain 0 would
            // make it int, and the lambda would no longer convert to the model's function pointer
            // type.
            return v != 0 ? colour : std::uint8_t{0};
        }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The conditional fades decide per pixel between two results on a mask, and
// the vector lanes reach the same bytes by other operations; every pixel value
// against every ceiling and limit, with steps from nothing to everything.
TEST(ConditionalFadesModel, EveryValueAgainstEveryBound) {
    for (const int step : {0, 1, 5, 10, 127, 128, 255}) {
        for (int bound = 0; bound < 256; ++bound) {
            SCOPED_TRACE("step " + std::to_string(step) + ", bound " + std::to_string(bound));
            // Row 0 will hold the values 0 to 255, one per column. Row 1 keeps its fill and must
            // survive, because the routines are told to cover one row.
            TestBitmap up(256, 2, 0x5A);
            TestBitmap down(256, 2, 0x5A);
            for (int v = 0; v < 256; ++v) {
                up.At(v, 0) = static_cast<std::uint8_t>(v);
                down.At(v, 0) = static_cast<std::uint8_t>(v);
            }
            Pixels expectedUp = Snapshot(up);
            Pixels expectedDown = Snapshot(down);
            for (int v = 0; v < 256; ++v) {
                // Step 0 shows why the bound's top bit matters: at bound 100 the upward fade still
                // lowers 150 to 100, while at bound 200 it leaves 201 alone.
                const bool exempt = bound >= 128 && v > bound;
                // Row 0 comes first in a snapshot, so the pixel value v is also its index.
                expectedUp[v] = static_cast<std::uint8_t>(exempt ? v : std::min(v + step, bound));
                expectedDown[v] = exempt ? static_cast<std::uint8_t>(v) : Clamp(v - step);
            }
            FadeUpToCeiling(up.Rows(), 1, step, bound);
            FadeDownExceptAbove(down.Rows(), 1, step, bound);
            ASSERT_TRUE(Matches(up, expectedUp)) << "FadeUpToCeiling";
            ASSERT_TRUE(Matches(down, expectedDown)) << "FadeDownExceptAbove";
        }
    }
}

// The routine takes a bare pointer instead of a row table, so the test picks any start in the
// bitmap and expects exactly the eight bytes from there to change.
TEST(FadeRamps32BlockModel, ChangesExactlyEightPixelsAtAnyOffset) {
    PixelSource source(11);
    for (int trial = 0; trial < 50; ++trial) {
        TestBitmap bmp(40, 3);
        source.Fill(bmp);
        // Gives 0 to 112, and 112 is the last start whose eight bytes fit in the 120. Offset 36
        // covers the last four pixels of row 0 and the first four of row 1, so a block may run
        // across a row end.
        const int offset = source.Below(40 * 3 - 7);
        SCOPED_TRACE("offset " + std::to_string(offset));
        Pixels expected = Snapshot(bmp);
        for (int i = offset; i < offset + 8; ++i) {
            // A multiple of 32 drops straight to 0 and other values lose one: 33 becomes 32, 32
            // becomes 0, and 0 stays 0.
            expected[i] = Clamp(expected[i] % 32 != 0 ? expected[i] - 1 : 0);
        }
        // Splits the flat offset into coordinates, 85 into x 5, y 2, to match the snapshot's
        // order.
        FadeRamps32Block(&bmp.At(offset % 40, offset / 40));
        ASSERT_TRUE(Matches(bmp, expected));
    }
}

// ---------------------------------------------------------------------------
// Two bitmaps of one size: each covered pair (s, d) becomes the model's.

struct PairRuleCase {
    const char* name;
    // The case gets the source first whatever the routine's own order. The lambdas put the tables
    // where they belong: the two copies take the destination first, StencilNonZero and MoveRows
    // the source.
    void (*run)(const TestBitmap& source, const TestBitmap& destination, int rowCount, int a);
    // Both pixels are references because a rule may change either one; MoveRows clears s after
    // copying it.
    void (*model)(std::uint8_t& s, std::uint8_t& d, std::uint8_t a);
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// type it prints.
void PrintTo(const PairRuleCase& c, std::ostream* os) {
    *os << c.name;
}

class PairRuleModel : public testing::TestWithParam<PairRuleCase> {};

// Predicts both bitmaps side by side, then runs the routine once and compares both in full.
TEST_P(PairRuleModel, MatchesOnRandomBitmaps) {
    PixelSource random(13);
    for (const Geometry& g : BlockGeometries()) {
        for (int trial = 0; trial < 4; ++trial) {
            const int a = random.Argument();
            SCOPED_TRACE(Describe(g) + ", argument " + std::to_string(a));
            TestBitmap source(g.width, g.height);
            TestBitmap destination(g.width, g.height);
            // Both bitmaps get values near the argument, so a key is met in the source and also
            // already lies in the destination.
            random.Fill(source, {a});
            random.Fill(destination, {a});
            Pixels s = Snapshot(source);
            Pixels d = Snapshot(destination);
            const std::size_t covered = static_cast<std::size_t>(g.width * g.rowCount) / 8 * 8;
            for (std::size_t i = 0; i < covered; ++i) GetParam().model(s[i], d[i], Low(a));
            GetParam().run(source, destination, g.rowCount, a);
            // Checked for the copying routines too, whose models leave s alone, so a write into
            // the source fails here.
            ASSERT_TRUE(Matches(source, s)) << "source";
            ASSERT_TRUE(Matches(destination, d)) << "destination";
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, PairRuleModel, testing::Values(
    PairRuleCase{"CopyRows",
        [](const TestBitmap& s, const TestBitmap& d, int n, int) { CopyRows(d.Rows(), s.Rows(), n); },
        [](std::uint8_t& s, std::uint8_t& d, std::uint8_t) { d = s; }},
    PairRuleCase{"CopyRowsKeyed",
        [](const TestBitmap& s, const TestBitmap& d, int n, int key) {
            CopyRowsKeyed(d.Rows(), s.Rows(), n, key);
        },
        [](std::uint8_t& s, std::uint8_t& d, std::uint8_t key) { if (s != key) d = s; }},
    PairRuleCase{"StencilNonZero",
        [](const TestBitmap& s, const TestBitmap& d, int n, int colour) {
            StencilNonZero(s.Rows(), d.Rows(), n, colour);
        },
        [](std::uint8_t& s, std::uint8_t& d, std::uint8_t colour) { if (s != 0) d = colour; }},
    PairRuleCase{"MoveRows",
        [](const TestBitmap& s, const TestBitmap& d, int n, int) { MoveRows(s.Rows(), d.Rows(), n); },
        [](std::uint8_t& s, std::uint8_t& d, std::uint8_t) { d = s; s = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Enlargement: destination rows 0 to 2 rows - 1 written, the row above them
// read, and everything else left alone.

TEST(Zoom2xModel, MatchesOnRandomBitmaps) {
    PixelSource random(17);
    for (const Geometry& g : BlockGeometries()) {
        SCOPED_TRACE(Describe(g));
        TestBitmap source(g.width, g.height);
        // Two rows per source row plus two more. With three source rows, destination rows 0 to 5
        // are written, row 6 is read for the last average, and row 7 must stay out of it.
        TestBitmap destination(2 * g.width, 2 * g.rowCount + 2);
        random.Fill(source);
        random.Fill(destination);
        const Pixels before = Snapshot(source);
        Pixels expected = Snapshot(destination);
        const int w = g.width;
        const int dw = 2 * w;
        // The pixel to the right of the last column counts as 0, so a row ending in 80 ends in 80,
        // 40 when doubled.
        auto s = [&](int x, int y) { return x < w ? int{before[y * w + x]} : 0; };
        // The even rows are completed first, because each odd row averages the even rows on either
        // side of it; in a single pass the upper one would still hold old pixels.
        for (int k = 0; k < g.rowCount; ++k) {
            for (int x = 0; x < w; ++x) {
                expected[2 * k * dw + 2 * x] = static_cast<std::uint8_t>(s(x, k));
                expected[2 * k * dw + 2 * x + 1] =
                    static_cast<std::uint8_t>((s(x, k) + s(x + 1, k)) / 2);
            }
        }
        for (int k = 0; k < g.rowCount; ++k) {
            for (int x = 0; x < dw; ++x) {
                const int below = expected[2 * k * dw + x];
                // For the last source row this is row 2 * rowCount, which the first pass did not
                // fill, so the destination's own random pixels enter the average. Halves are
                // dropped: 15 and 200 give 107.
                const int above = expected[(2 * k + 2) * dw + x];
                expected[(2 * k + 1) * dw + x] = static_cast<std::uint8_t>((below + above) / 2);
            }
        }
        Zoom2x(source.Rows(), destination.Rows(), g.rowCount);
        ASSERT_TRUE(Matches(destination, expected));
        ASSERT_TRUE(Matches(source, before)) << "source";
    }
}

// ---------------------------------------------------------------------------
// Row view: rows of rowLength bytes from entry 0, whatever the pitch, and
// only each row's whole groups move.

struct RowShiftModelCase {
    const char* name;
    void (*run)(RowTable, int, int);
    // The pixel at i comes from i - shift, so -2 puts old pixel 2 at place 0.
    int shift;  // negative to the left
    // True brings pixels that leave one end back in at the other; false fills the gap with 0.
    bool rotate;
};

void PrintTo(const RowShiftModelCase& c, std::ostream* os) {
    *os << c.name;
}

class RowShiftModel : public testing::TestWithParam<RowShiftModelCase> {};

// Shifts n bytes in place, and the callers choose what counts as a row: one row's whole groups, or
// several rows as a single run.
void ShiftModel(std::uint8_t* row, int n, int shift, bool rotate) {
    // The old bytes are needed whole. With shift 1, place 1 would otherwise read place 0 after it
    // had been replaced.
    const std::vector<std::uint8_t> old(row, row + n);
    for (int i = 0; i < n; ++i) {
        const int from = i - shift;
        if (from >= 0 && from < n) {
            row[i] = old[from];
        } else {
            // Adding n once is enough, as the shifts are at most 2 and the calls use n of 8 or
            // more. For n 16, from -1 gives 15 and from 16 gives 0.
            row[i] = rotate ? old[(from + n) % n] : 0;
        }
    }
}

TEST_P(RowShiftModel, MatchesOnRandomBitmaps) {
    PixelSource random(19);
    for (const int width : {8, 16, 24, 40, 512}) {
        for (const int height : {2, 3, 5}) {
            // The bitmap's own rows, and rows of other lengths laid over it,
            // some with a ragged end, down to a single group.
            for (const int rowLength : {width, 8, 13, 16, 21, 27, 40, 517}) {
                // How many rows of this length the bitmap's bytes can hold: 16 x 3 holds three
                // rows of 13, and 8 x 2 holds none of 517.
                const int fit = width * height / rowLength;
                for (const int rowCount : {1, std::min(height, fit), fit}) {
                    // When nothing fits, all three counts are dropped here, so the routine is not
                    // asked to run past the bitmap.
                    if (rowCount < 1 || rowCount > fit) continue;
                    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) +
                                 ", rows of " + std::to_string(rowLength) + " bytes, " +
                                 std::to_string(rowCount) + " rows");
                    TestBitmap bmp(width, height);
                    random.Fill(bmp);
                    Pixels expected = Snapshot(bmp);
                    for (int k = 0; k < rowCount; ++k) {
                        // Rows start rowLength apart, but only their whole groups shift: with 21
                        // bytes, 16 move and the last 5 stay put.
                        ShiftModel(expected.data() + k * rowLength, rowLength / 8 * 8,
                                   GetParam().shift, GetParam().rotate);
                    }
                    GetParam().run(bmp.Rows(), rowCount, rowLength);
                    ASSERT_TRUE(Matches(bmp, expected));
                }
            }
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Raster, RowShiftModel, testing::Values(
    RowShiftModelCase{"ScrollRowsLeft1", ScrollRowsLeft1, -1, false},
    RowShiftModelCase{"ScrollRowsLeft2", ScrollRowsLeft2, -2, false},
    RowShiftModelCase{"ScrollRowsRight1", ScrollRowsRight1, 1, false},
    RowShiftModelCase{"ScrollRowsRight2", ScrollRowsRight2, 2, false},
    RowShiftModelCase{"RotateRowsLeft1", RotateRowsLeft1, -1, true},
    RowShiftModelCase{"RotateRowsLeft2", RotateRowsLeft2, -2, true},
    RowShiftModelCase{"RotateRowsRight1", RotateRowsRight1, 1, true},
    RowShiftModelCase{"RotateRowsRight2", RotateRowsRight2, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ScrollStreamLeft1Model, MatchesOnRandomBitmaps) {
    PixelSource random(23);
    for (const Geometry& g : BlockGeometries()) {
        for (const int rowLength : {g.width, 13, 21}) {
            // Keeps the rows inside the bitmap: 8 x 2 is 16 bytes, so it takes one row of 13 and
            // none of 21, which the next line skips.
            const int rowCount = std::min(g.rowCount, g.width * g.height / rowLength);
            if (rowCount < 1) continue;
            SCOPED_TRACE(Describe(g) + ", rows of " + std::to_string(rowLength) + " bytes");
            TestBitmap bmp(g.width, g.height);
            random.Fill(bmp);
            Pixels expected = Snapshot(bmp);
            // One run across the rows instead of one per row, so a row's first pixel moves to the
            // end of the row before. Three rows of 13 are 39 bytes: 32 shift, byte 31 becomes 0
            // and the last 7 stay.
            ShiftModel(expected.data(), rowCount * rowLength / 8 * 8, -1, false);
            ScrollStreamLeft1(bmp.Rows(), rowCount, rowLength);
            ASSERT_TRUE(Matches(bmp, expected));
        }
    }
}

// ---------------------------------------------------------------------------
// Vertical strips at random places.

struct StripModelCase {
    const char* name;
    void (*run)(RowTable, int, int, int, int);
    // How often the value's low byte is added to a pixel.
    int times;
};

void PrintTo(const StripModelCase& c, std::ostream* os) {
    *os << c.name;
}

class StripModel : public testing::TestWithParam<StripModelCase> {};

TEST_P(StripModel, MatchesOnRandomBitmaps) {
    PixelSource random(29);
    for (const int width : {8, 16, 24, 40, 512}) {
        for (int trial = 0; trial < 20; ++trial) {
            TestBitmap bmp(width, 6);
            random.Fill(bmp);
            // Gives 0 to width - 8, so the strip stays inside the row but need not start on a
            // multiple of 8. Width 8 leaves only x 0.
            const int x = random.Below(width - 7);
            const int lowRow = random.Below(6);
            // Lies between lowRow and 5, and both ends belong to the strip. From lowRow 5 the only
            // choice is 5, a strip one row high.
            const int highRow = lowRow + random.Below(6 - lowRow);
            const int value = random.Argument();
            SCOPED_TRACE("x " + std::to_string(x) + ", rows " + std::to_string(lowRow) + " to " +
                         std::to_string(highRow) + ", value " + std::to_string(value));
            Pixels expected = Snapshot(bmp);
            for (int y = lowRow; y <= highRow; ++y) {
                for (int i = x; i < x + 8; ++i) {
                    std::uint8_t& v = expected[y * width + i];
                    // The product is formed in int and clamped once at the end: 100 + 2 * 200 is
                    // 500 and gives 255, where doubling within a byte would have added 144.
                    v = Clamp(v + GetParam().times * Low(value));
                }
            }
            GetParam().run(bmp.Rows(), x, lowRow, highRow, value);
            ASSERT_TRUE(Matches(bmp, expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Raster, StripModel,
                         testing::Values(StripModelCase{"BrightenStrip8", BrightenStrip8, 1},
                                         StripModelCase{"BrightenStrip8Double",
                                                        BrightenStrip8Double, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
