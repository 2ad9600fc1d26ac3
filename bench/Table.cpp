#include "Table.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace spiketrace {

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> Values(const Result& result, bool extra)
{
    std::vector<double> values;
    for (const Sample& s : result.samples) values.push_back(extra ? s.extra : s.value);
    return values;
}

const Result* Find(const std::vector<Result>& results, const char* name)
{
    for (const Result& r : results)
        if (QLatin1String(r.row->name) == QLatin1String(name) && !r.samples.empty()) return &r;
    return nullptr;
}

}  // namespace

std::vector<Result> Measure(const std::vector<Row>& rows, int runs, Bench& bench)
{
    const auto wanted = [runs](const Row& row) {
        return std::max(row.atLeast, runs * row.perTenRuns / 10);
    };
    std::vector<Result> results;
    for (const Row& row : rows) results.push_back({&row, {}, {}});
    for (int i = 0, more = 1; more; ++i) {
        more = 0;
        for (Result& result : results) {
            if (!result.error.isEmpty() || i >= wanted(*result.row)) continue;
            try {
                result.samples.push_back(result.row->sample(bench));
                more = 1;
            } catch (const std::exception& e) {
                result.error = QString::fromLocal8Bit(e.what());
            }
        }
    }
    return results;
}

void Print(const std::vector<Result>& results, const std::vector<Ratio>& ratios)
{
    std::printf("%-21s %10s %10s %10s  %s\n", "row", "median", "min", "max", "unit");
    for (const Result& result : results) {
        const Row& row = *result.row;
        if (result.samples.empty()) {
            std::printf("%-21s %10s %10s %10s  %-3s failed: %s\n", row.name, "-", "-", "-",
                        row.unit, qPrintable(result.error));
            continue;
        }
        const std::vector<double> values = Values(result, false);
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        std::printf("%-21s %10.2f %10.2f %10.2f  %s", row.name, Median(values), *min, *max,
                    row.unit);
        if (row.extra) {
            const std::vector<double> extra = Values(result, true);
            std::printf("  %s: median %+.2f %s, max %+.2f %s", row.extra, Median(extra), row.unit,
                        *std::max_element(extra.begin(), extra.end()), row.unit);
        }
        if (!result.error.isEmpty()) std::printf("  then failed: %s", qPrintable(result.error));
        std::printf("\n");
    }
    for (const Ratio& ratio : ratios) {
        const Result* numerator = Find(results, ratio.numerator);
        const Result* denominator = Find(results, ratio.denominator);
        const Result* plus = ratio.plus ? Find(results, ratio.plus) : nullptr;
        if (!numerator || !denominator || (ratio.plus && !plus)) continue;
        const double below = ratio.times * Median(Values(*denominator, false)) +
                             (plus ? Median(Values(*plus, false)) : 0);
        if (plus)
            std::printf("%s/(%g × %s + %s) = %.3f", ratio.numerator, ratio.times,
                        ratio.denominator, ratio.plus, Median(Values(*numerator, false)) / below);
        else
            std::printf("%s/%s = %.3f", ratio.numerator, ratio.denominator,
                        Median(Values(*numerator, false)) / below);
        if (ratio.target > 0) std::printf(" (target %.2f)", ratio.target);
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace spiketrace
