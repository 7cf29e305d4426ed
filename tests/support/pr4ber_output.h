// Reading what pr4ber wrote: its files, its table's rows and its CSV cells,
// for the tests that start the real program, and the checks of an
// interrupted run's files.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace pr4ber_output {

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Split(const std::string& line, char separator, bool dropEmpty) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);) {
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        if (!dropEmpty || !cell.empty()) cells.push_back(cell);
    }
    if (!line.empty() && line.back() == separator && !dropEmpty) cells.push_back("");
    return cells;
}

// The rows of the table on standard output, split into cells.
inline std::vector<std::vector<std::string>> TableRows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(out)) {
        if (!line.empty() && line[0] != '#') rows.push_back(Split(line, '|', true));
    }
    return rows;
}

// Checks the files of a sweep of two points with three detectors whose second
// point was interrupted: the CSV marks that point's three rows incomplete and
// stopped by the interruption, and so does the JSON.
inline void ExpectSecondPointInterrupted(const std::string& csvPath, const std::string& jsonPath) {
    const std::vector<std::string> csv = Lines(ReadFile(csvPath));
    ASSERT_EQ(csv.size(), 7u);
    for (int i = 1; i <= 6; ++i) {
        const std::vector<std::string> row = Split(csv[i], ',', false);
        EXPECT_EQ(row[11], i <= 3 ? "0" : "1") << csv[i];
        EXPECT_EQ(row[10], i <= 3 ? "errors" : "interrupted") << csv[i];
    }
    const nlohmann::json document = nlohmann::json::parse(ReadFile(jsonPath));
    EXPECT_EQ(document["complete"], false);
    EXPECT_EQ(document["results"][1]["stop"], "interrupted");
}

}  // namespace pr4ber_output
