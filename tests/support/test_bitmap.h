// A bitmap for raster tests, laid out as the image surface lays out its
// bitmaps (rows bottom-up, one pitch apart in one block), with guard bytes
// before and after the block so that a stray write shows up.
#pragma once

#include "raster/raster.h"

#include <cstdint>
#include <string>
#include <vector>

class TestBitmap {
public:
    static constexpr std::uint8_t GuardByte = 0xA5;
    static constexpr int GuardSize = 64;

    TestBitmap(int width, int height, std::uint8_t fill = 0)
        : width_(width), height_(height),
          block_(static_cast<std::size_t>(width) * height + 2 * GuardSize, GuardByte) {
        for (int y = 0; y < height; ++y) {
            rows_.push_back(block_.data() + GuardSize + static_cast<std::size_t>(y) * width);
        }
        Fill(fill);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    RowTable Rows() const { return rows_.data(); }

    std::uint8_t& At(int x, int y) { return rows_[y][x]; }
    std::uint8_t At(int x, int y) const { return rows_[y][x]; }

    void Fill(std::uint8_t value) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) rows_[y][x] = value;
        }
    }

    // True while nothing has been written outside the block.
    bool GuardsIntact() const {
        const std::size_t end = block_.size() - GuardSize;
        for (std::size_t i = 0; i < GuardSize; ++i) {
            if (block_[i] != GuardByte || block_[end + i] != GuardByte) return false;
        }
        return true;
    }

    // The picture from (x0, top) to (x0 + w - 1, top - h + 1), top row first,
    // one line per row ending in '\n'. Pixels equal to `background` show as
    // '.', pixels of value 1 to 15 as a hex digit, anything else as '#'.
    std::string Picture(int x0, int top, int w, int h, std::uint8_t background = 0) const {
        std::string out;
        for (int y = top; y > top - h; --y) {
            for (int x = x0; x < x0 + w; ++x) {
                const std::uint8_t v = rows_[y][x];
                if (v == background) {
                    out += '.';
                } else if (v < 16) {
                    out += "0123456789ABCDEF"[v];
                } else {
                    out += '#';
                }
            }
            out += '\n';
        }
        return out;
    }

    // How many pixels of the whole bitmap differ from `value`.
    int CountNot(std::uint8_t value) const {
        int n = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) n += rows_[y][x] != value;
        }
        return n;
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t*> rows_;
};

// Joins lines of ASCII art into the form TestBitmap::Picture returns.
inline std::string Art(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}
