#pragma once

#include <QString>
#include <vector>

namespace spiketrace {

// The benchmark's table: one row per figure, and ratios between rows.
//
// The samples are taken in rounds, each row's spread evenly over all of
// them, so that whatever else the machine does at the time, the other
// rows among it, weighs on all rows alike. The rows of a ratio are sampled
// back to back, in alternating order (numerator first in one set, last in
// the next), and the ratio
// is worked out from each such set of samples on its own: the machine's
// load changes from moment to moment, and the two halves of a set see the
// same moment. The table gives each row's median, minimum and maximum, and
// each ratio's median with its 25th and 75th percentiles.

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
    // Samples per ten --runs, and at least this many; for the rows of a
    // ratio, the numerator's say how many sets are taken.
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

// A ratio of two rows, with the most it may be where there is a target.
// Where `plus` names a row, the ratio is numerator / (times × denominator
// + plus). Ratios with the same numerator are worked out from the same
// sets of samples.
struct Ratio {
    const char* numerator;
    const char* denominator;
    double target = 0;
    double times = 1;
    const char* plus = nullptr;
};

// What a ratio gave: one value per set of samples.
struct RatioResult {
    const Ratio* ratio;
    std::vector<double> values;
};

struct Measured {
    std::vector<Result> rows;
    // In the order of the ratios given; no values where a row is missing.
    std::vector<RatioResult> ratios;
    // Whether every row was measured in full.
    bool Complete() const;
};

// Takes the samples of the rows, and of the ratios whose rows are all
// among them.
Measured Measure(const std::vector<Row>& rows, const std::vector<Ratio>& ratios, int runs,
                 Bench& bench);

void Print(const Measured& measured);

}  // namespace spiketrace
