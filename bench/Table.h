#pragma once

#include <QString>
#include <vector>

namespace spiketrace {

// The benchmark's table: one row per figure, and ratios between rows.
//
// Every row's samples are taken in turns: the first sample of every row,
// then the second of every row, and so on, so that a run and its floor
// alternate and whatever else the machine does at the time weighs on all
// rows alike. The table gives each row's median, minimum and maximum.

struct Sample {
    double value;
    // A second figure of the same sample, where the row names one.
    double extra = 0;
};

class Bench;

struct Row {
    const char* name;
    const char* unit;
    const char* what;
    // Samples per ten --runs, and at least this many.
    int perTenRuns;
    int atLeast;
    // One sample; throws where it cannot be taken, which fails the row.
    Sample (*sample)(Bench&);
    // The name of the extra figure, or nullptr.
    const char* extra = nullptr;
};

// What a row gave: its samples, or why it failed.
struct Result {
    const Row* row;
    std::vector<Sample> samples;
    QString error;
};

// A ratio of two rows' medians, printed below the table, with the most it
// may be where there is a target. Where `plus` names a row, the ratio is
// numerator / (times × denominator + plus).
struct Ratio {
    const char* numerator;
    const char* denominator;
    double target = 0;
    double times = 1;
    const char* plus = nullptr;
};

// Takes the samples of the rows.
std::vector<Result> Measure(const std::vector<Row>& rows, int runs, Bench& bench);

void Print(const std::vector<Result>& results, const std::vector<Ratio>& ratios);

}  // namespace spiketrace
