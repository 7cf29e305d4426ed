// The table on standard output: a header with the settings and the seed,
// then one row per SNR point as it finishes. The header lines begin with
// '#', so that plotting tools read the rows as data. By importance sampling
// every detector has its own bits and stop, and says by what it was
// measured.
#pragma once

#include "results/sweep_result.h"

#include <string>
#include <vector>

class ResultTable {
public:
    // `threads` counts the worker threads of all the processes.
    ResultTable(const RunSettings& settings, int threads, int processes = 1);

    std::string Header() const;
    std::string Row(const PointResult& point) const;

    // The same table for a window: its groups of columns, and a row's cells
    // by group, as Row prints them.
    struct Column {
        std::string Title;
        int Width;
        bool Left = false;  // the stop reason reads better left-aligned
    };
    struct Group {
        std::string Title;
        std::vector<Column> Columns;
    };
    const std::vector<Group>& Groups() const { return groups_; }
    std::vector<std::vector<std::string>> Cells(const PointResult& point) const;

private:

    std::string Line(const std::vector<std::vector<std::string>>& cells, bool header) const;
    bool HasTheory(DetectorKind kind) const;
    bool Mixed() const { return settings_.Engine.Method != SamplingMethod::MonteCarlo; }

    RunSettings settings_;
    int threads_;
    int processes_;
    std::vector<Group> groups_;
};
