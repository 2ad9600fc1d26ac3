/*
 * Takes the samples of the benchmark's rows in rounds, works out the ratios between them and
 * prints both. Measure groups the rows into sets with Sets, samples a set's rows one right after
 * the other, and has RatioOf turn each finished set into one value per ratio. Results and ratio
 * values keep the order of the vectors passed in, so the indices held in a set serve for both.
 * Print reduces the collected values to medians, extremes and quartiles.
 */
#include "Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace spiketrace {

namespace {

// The p-th quantile (0 to 1), between the two nearest samples.
double Quantile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // With 10, 20, 30, 40 and p = 0.25, the position is 0.75 and the result 17.5. There must be at
    // least one sample, since the size less one would wrap around; Print skips empty lists before
    // it gets here.
    const double at = p * double(v.size() - 1);
    const auto below = std::size_t(std::floor(at));
    // At p = 1 there is no sample above the last, so the last stands for both.
    const std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (at - double(below)) * (v[above] - v[below]);
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

std::vector<double> Values(const Result& result, bool extra)
{
    std::vector<double> values;
    for (const Sample& s : result.samples) values.push_back(extra ? s.extra : s.value);
    return values;
}

bool Named(const Row& row, const char* name)
{
    // A null name matches no row, which lets RatioOf ask for an absent plus without a test of its
    // own.
    return name && QLatin1String(row.name) == QLatin1String(name);
}

// The rows sampled back to back, and the ratios worked out from each set.
struct Set {
    // In a set made for ratios, the numerator comes first.
    std::vector<std::size_t> rows;  // indices into the results
    std::vector<std::size_t> ratios;
    int wanted;
    int taken = 0;
    bool failed = false;
};

// The division drops the remainder: 3 per ten runs at 25 runs gives 7, unless atLeast is more.
int Wanted(const Row& row, int runs) { return std::max(row.atLeast, runs * row.perTenRuns / 10); }

// One set per numerator, holding its ratios' rows; every other row alone.
std::vector<Set> Sets(const std::vector<Row>& rows, const std::vector<Ratio>& ratios, int runs)
{
    const auto index = [&rows](const char* name) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (Named(rows[i], name)) return i;
        // One past the last index means that no row has the name.
        return rows.size();
    };
    std::vector<Set> sets;
    std::vector<bool> placed(rows.size(), false);
    for (std::size_t r = 0; r < ratios.size(); ++r) {
        const Ratio& ratio = ratios[r];
        const std::size_t numerator = index(ratio.numerator);
        const std::size_t denominator = index(ratio.denominator);
        // An absent plus gets index 0 just to pass the check below; it is not added to the
        // members.
        const std::size_t plus = ratio.plus ? index(ratio.plus) : 0;
        if (numerator == rows.size() || denominator == rows.size() || plus == rows.size())
            continue;
        // Rows standing alone are added after this loop, so each set found here begins with a
        // numerator.
        auto set = std::find_if(sets.begin(), sets.end(),
                                [numerator](const Set& s) { return s.rows.front() == numerator; });
        if (set == sets.end()) {
            sets.push_back({{numerator}, {}, Wanted(rows[numerator], runs)});
            set = sets.end() - 1;
        }
        set->ratios.push_back(r);
        std::vector<std::size_t> members{denominator};
        if (ratio.plus) members.push_back(plus);
        // A row that several ratios of the set share is sampled once per set.
        for (const std::size_t row : members)
            if (std::find(set->rows.begin(), set->rows.end(), row) == set->rows.end())
                set->rows.push_back(row);
    }
    for (const Set& set : sets)
        for (const std::size_t row : set.rows) placed[row] = true;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!placed[i]) sets.push_back({{i}, {}, Wanted(rows[i], runs)});
    // In the table's order, by each set's first row.
    std::stable_sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) {
        // The numerator heads its set but may stand below its denominator in the table, so the
        // smallest index decides.
        return *std::min_element(a.rows.begin(), a.rows.end()) <
               *std::min_element(b.rows.begin(), b.rows.end());
    });
    return sets;
}

double RatioOf(const Ratio& ratio, const std::vector<Result>& results, const Set& set,
               const std::vector<double>& taken)
{
    // The values in taken stand in the order of set.rows. With numerator 5, times 2, denominator 3
    // and plus 4, the ratio is 5 / (2 × 3 + 4) = 0.5.
    double numerator = 0, below = 0;
    for (std::size_t k = 0; k < set.rows.size(); ++k) {
        const Row& row = *results[set.rows[k]].row;
        if (Named(row, ratio.numerator)) numerator = taken[k];
        if (Named(row, ratio.denominator)) below += ratio.times * taken[k];
        if (Named(row, ratio.plus)) below += taken[k];
    }
    return numerator / below;
}

}  // namespace

bool Measured::Complete() const
{
    // Both tests are needed: a row that failed late still has its earlier samples, and a row not
    // reached because another of its set failed has no error.
    return std::all_of(rows.begin(), rows.end(),
                       [](const Result& r) { return r.error.isEmpty() && !r.samples.empty(); });
}

Measured Measure(const std::vector<Row>& rows, const std::vector<Ratio>& ratios, int runs,
                 Bench& bench)
{
    Measured measured;
    // The results point into the caller's rows and ratios, which must outlive them.
    for (const Row& row : rows) measured.rows.push_back({&row, {}, {}});
    for (const Ratio& ratio : ratios) measured.ratios.push_back({&ratio, {}});
    std::vector<Set> sets = Sets(rows, ratios, runs);
    // Every set is spread evenly over the same rounds, as many as the most
    // any set wants, so that each sees the machine as much loaded by the
    // others as the rest do: a set that wants fewer skips rounds.
    int rounds = 0;
    for (const Set& set : sets) rounds = std::max(rounds, set.wanted);
    for (int round = 0; round < rounds; ++round) {
        for (Set& set : sets) {
            // How many times the set should have been sampled by the end of this round. A set that
            // wants 3 of 10 rounds is due in rounds 3, 6 and 9, counted from 0; in the last round
            // the figure is exactly what it wants.
            const long now = long(set.wanted) * (round + 1) / rounds;
            if (set.failed || set.taken >= now) continue;
            // Forward in one set, backward in the next.
            std::vector<double> taken(set.rows.size());
            const bool backward = set.taken++ % 2;
            for (std::size_t n = 0; n < set.rows.size() && !set.failed; ++n) {
                // Only the order of sampling is reversed; k remains the row's place in the set, so
                // taken fits RatioOf either way.
                const std::size_t k = backward ? set.rows.size() - 1 - n : n;
                Result& result = measured.rows[set.rows[k]];
                try {
                    result.samples.push_back(result.row->sample(bench));
                    taken[k] = result.samples.back().value;
                } catch (const std::exception& e) {
                    result.error = QString::fromLocal8Bit(e.what());
                    set.failed = true;
                }
            }
            // A set broken off halfway gives no ratio value and is not tried again, while the
            // samples it already gave remain.
            if (set.failed) continue;
            for (const std::size_t r : set.ratios)
                measured.ratios[r].values.push_back(
                    RatioOf(ratios[r], measured.rows, set, taken));
        }
    }
    return measured;
}

void Print(const Measured& measured)
{
    std::printf("%-26s %10s %10s %10s  %s\n", "row", "median", "min", "max", "unit");
    for (const Result& result : measured.rows) {
        const Row& row = *result.row;
        if (result.samples.empty()) {
            std::printf("%-26s %10s %10s %10s  %-3s failed: %s\n", row.name, "-", "-", "-",
                        row.unit, qPrintable(result.error));
            continue;
        }
        const std::vector<double> values = Values(result, false);
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        std::printf("%-26s %10.2f %10.2f %10.2f  %s", row.name, Median(values), *min, *max,
                    row.unit);
        if (row.extra) {
            const std::vector<double> extra = Values(result, true);
            std::printf("  %s: median %+.2f %s, max %+.2f %s", row.extra, Median(extra), row.unit,
                        *std::max_element(extra.begin(), extra.end()), row.unit);
        }
        // The figures before this cover the samples taken up to the failure.
        if (!result.error.isEmpty()) std::printf("  then failed: %s", qPrintable(result.error));
        std::printf("\n");
    }
    for (const RatioResult& result : measured.ratios) {
        const Ratio& ratio = *result.ratio;
        // Empty where a row of the ratio is not in the table, or where its set failed the first
        // time.
        if (result.values.empty()) continue;
        if (ratio.plus)
            std::printf("%s/(%g × %s + %s)", ratio.numerator, ratio.times, ratio.denominator,
                        ratio.plus);
        else
            std::printf("%s/%s", ratio.numerator, ratio.denominator);
        std::printf(" = %.3f, 25-75 %%: %.3f-%.3f of %zu sets", Median(result.values),
                    Quantile(result.values, 0.25), Quantile(result.values, 0.75),
                    result.values.size());
        if (ratio.target > 0) std::printf(" (target %.2f)", ratio.target);
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace spiketrace
