/*
 * Holds each detector's events and margins together, and merges them over threads or processes.
 * SumOverTeam works with nothing but an element-by-element sum: the histograms are flattened into
 * one array, summed and put back, and the lists of smallest margins are gathered by summing arrays
 * in which each process fills only its own places. All processes must therefore make the same
 * calls of Sum in the same order, with arrays of equal length.
 */
#include "ber/counting/error_detail.h"

#include "ber/counting/cooperation.h"

#include <bit>
#include <vector>

ErrorDetail::ErrorDetail(double sigma) {
    Margins[static_cast<int>(DetectorKind::Threshold)].Scale = ThresholdMarginScale;
    Margins[static_cast<int>(DetectorKind::Viterbi)].Scale = ViterbiMarginScale(sigma);
}

ErrorDetail& ErrorDetail::operator+=(const ErrorDetail& other) {
    for (int d = 0; d < DetectorKinds; ++d) {
        Events[d] += other.Events[d];
        Margins[d] += other.Margins[d];
    }
    return *this;
}

void ErrorDetail::Clear() {
    for (int d = 0; d < DetectorKinds; ++d) {
        Events[d].Clear();
        Margins[d].Clear();
    }
}

namespace {

// Moves the histograms into one array of numbers and back.
class Histograms {
public:
    explicit Histograms(bool out) : out_(out) {}

    void Pass(std::uint64_t& value) {
        if (out_) {
            values_.push_back(value);
        } else {
            // Values come back in the order they were collected, so both passes must visit the
            // same fields in the same sequence.
            value = values_[next_++];
        }
    }
    void Pass(std::span<std::uint64_t> values) {
        for (std::uint64_t& v : values) Pass(v);
    }

    std::vector<std::uint64_t>& Values() { return values_; }
    // Turns from collecting to handing back; the values, by now summed, stay in place.
    void Rewind() {
        out_ = false;
        next_ = 0;
    }

private:
    bool out_;
    std::vector<std::uint64_t> values_;
    std::size_t next_ = 0;
};

// Serves both directions, so that the order of writing and of reading cannot drift apart. A
// histogram added here is summed and restored without further change.
void PassHistograms(ErrorDetail& detail, Histograms& h) {
    for (int d = 0; d < DetectorKinds; ++d) {
        h.Pass(detail.Events[d].BySpan);
        h.Pass(detail.Events[d].ByErrors);
        h.Pass(detail.Events[d].Patterns.Counts());
        MarginTally& m = detail.Margins[d];
        h.Pass(m.Bits);
        h.Pass(m.BelowZero);
        h.Pass(m.Tail);
        h.Pass(m.SampledBits);
        h.Pass(m.Sample);
    }
}

}  // namespace

void SumOverTeam(ErrorDetail& detail, const Cooperation& team) {
    // A process on its own already has the totals, and calling an empty std::function would throw.
    if (!team.Sum || team.Size <= 1) return;
    Histograms histograms(true);
    PassHistograms(detail, histograms);
    team.Sum(histograms.Values());
    histograms.Rewind();
    PassHistograms(detail, histograms);

    // The smallest margins are lists of different lengths: each process
    // writes its own into its place on a common board of zeros, the boards
    // are added up, and every process reads them all. First the lengths, so
    // that each knows its place. A margin takes three numbers: its steps,
    // block and offset.
    const auto size = static_cast<std::size_t>(team.Size);
    const auto rank = static_cast<std::size_t>(team.Rank);
    std::vector<std::uint64_t> lengths(size * DetectorKinds, 0);
    std::array<std::vector<MarginAt>, DetectorKinds> smallest;
    for (int d = 0; d < DetectorKinds; ++d) {
        smallest[d] = detail.Margins[d].Smallest();
        // Each process and detector has an entry of its own and the rest stay zero, so the sum
        // leaves every length unchanged and known to all.
        lengths[rank * DetectorKinds + d] = smallest[d].size();
    }
    team.Sum(lengths);
    std::vector<std::size_t> start(size * DetectorKinds + 1, 0);
    // Running totals of three numbers per margin: lengths 2, 1, 0, 3 give starts 0, 6, 9, 9, 18.
    // The last one is the size of the board, the same in every process.
    for (std::size_t i = 0; i < lengths.size(); ++i) start[i + 1] = start[i] + 3 * lengths[i];
    std::vector<std::uint64_t> board(start.back(), 0);
    for (int d = 0; d < DetectorKinds; ++d) {
        std::size_t at = start[rank * DetectorKinds + d];
        for (const MarginAt& m : smallest[d]) {
            // Steps can be negative; going through 32 unsigned bits stores -1 as 4294967295, and
            // the reverse casts below restore it. The other processes add zero to this cell, so
            // the bits survive the sum.
            board[at++] = std::bit_cast<std::uint32_t>(m.Steps);
            board[at++] = m.Block;
            board[at++] = m.Offset;
        }
    }
    team.Sum(board);
    for (int d = 0; d < DetectorKinds; ++d) {
        MarginTally& margins = detail.Margins[d];
        // This process's own margins are on the board too, so keeping the old list would enter
        // them twice.
        margins.ClearSmallest();
        // Every process offers the same margins in the same order, by rank, so that all of them
        // build their lists from identical input.
        for (std::size_t r = 0; r < size; ++r) {
            const std::size_t list = r * DetectorKinds + d;
            for (std::size_t at = start[list]; at < start[list + 1]; at += 3) {
                margins.Offer({std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(board[at])),
                               board[at + 1], static_cast<std::uint32_t>(board[at + 2])});
            }
        }
    }
}
