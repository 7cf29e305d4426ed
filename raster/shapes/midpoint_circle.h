// The integer midpoint circle behind every circle routine and circle point
// list: one octant from (r, 0) toward the diagonal, as pairs (a, i) of the
// horizontal and the vertical distance from the centre. Each circle routine
// walks it twice, once for the sides (rows y +- i, pixels at x +- a) and once
// for the caps (rows y +- a, pixels at x +- i), keeping one row pointer that
// climbs and one that descends, so that a step costs a few additions.
#pragma once

#include "raster/raster.h"

#include <cstddef>
#include <cstdint>

namespace midpoint_circle {

class Octant {
public:
    // The decision value is the textbook 1 - r scaled by four, which keeps it
    // integral; 8a is carried along so that no step needs a multiplication.
    explicit Octant(int r) : a_(r), d_(5 - (r << 2)), eightA_(r << 3) {}

    int A() const { return a_; }
    int I() const { return i_; }

    // False once the walk has passed the diagonal.
    bool InOctant() const { return i_ <= a_; }

    // True when the next step moves one column inward.
    bool WillShrink() const { return d_ >= 0; }

    // Moves to the next pair and reports whether a shrank.
    bool Next() {
        const bool shrink = d_ >= 0;
        ++i_;
        t_ += 8;
        if (shrink) {
            --a_;
            eightA_ -= 8;
            d_ += t_ - eightA_;
        } else {
            d_ += t_;
        }
        return shrink;
    }

private:
    int a_;
    int i_ = 0;
    int d_;
    int t_ = 4;
    int eightA_;
};

// The sides: plot(up, down, a, i) for every pair of the octant, up and down
// pointing at column x of rows y + i and y - i (the same row while i is 0).
template <typename Plot>
inline void WalkSides(RowTable rows, int x, int y, int r, Plot plot) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* up = rows[y] + x;
    std::uint8_t* down = up;
    Octant octant(r);
    for (;;) {
        plot(up, down, octant.A(), octant.I());
        octant.Next();
        if (!octant.InOctant()) break;
        up += pitch;
        down -= pitch;
    }
}

// The caps: plot(up, down, i, firstOfRow, lastOfRow) for every pair short
// of the diagonal (the sides already cover the diagonal points), up and down
// pointing at column x of rows y + a and y - a. A row's pairs come in order
// of growing i, so firstOfRow marks its narrowest point and lastOfRow its
// widest.
template <typename Plot>
inline void WalkCaps(RowTable rows, int x, int y, int r, Plot plot) {
    const std::ptrdiff_t pitch = Pitch(rows);
    std::uint8_t* up = rows[y + r] + x;
    std::uint8_t* down = rows[y - r] + x;
    Octant octant(r);
    bool firstOfRow = true;
    while (octant.I() < octant.A()) {
        plot(up, down, octant.I(), firstOfRow, octant.WillShrink());
        firstOfRow = octant.Next();
        if (firstOfRow) {
            up -= pitch;
            down += pitch;
        }
    }
}

}  // namespace midpoint_circle
