/*
 * Finds the firing pattern in a run's spike steps: SpikeGroups splits them into bursts, TrendOf
 * compares the first and last interval of the spikes it is given, and AllRebound reads the
 * recorded current between spikes. They share no state and count on spikes in ascending order.
 */
#include "accessibility/FiringPattern.h"

#include <algorithm>
#include <cstddef>

#include "sim/RunRecord.h"

namespace spiketrace {

std::vector<std::vector<int>> SpikeGroups(const std::vector<int>& spikes)
{
    std::vector<int> intervals;
    for (std::size_t k = 1; k < spikes.size(); ++k) intervals.push_back(spikes[k] - spikes[k - 1]);
    // The shortest interval that separates bursts; none where nothing does.
    int gap = 0;
    if (intervals.size() >= 2) {
        std::vector<int> sorted = intervals;
        std::sort(sorted.begin(), sorted.end());
        double jump = BurstGap;
        for (std::size_t k = 1; k < sorted.size(); ++k) {
            const double ratio = double(sorted[k]) / sorted[k - 1];
            // Of equal jumps the later wins, so the split falls at the longer interval. Spikes at
            // 10, 12, 14, 50 and 52 have sorted intervals 2, 2, 2, 36: the ratio 18 sets gap to
            // 36, and 50 opens the second group.
            if (ratio >= jump) {
                jump = ratio;
                gap = sorted[k];
            }
        }
    }
    std::vector<std::vector<int>> groups;
    for (std::size_t k = 0; k < spikes.size(); ++k) {
        if (k == 0 || (gap > 0 && intervals[k - 1] >= gap)) groups.emplace_back();
        groups.back().push_back(spikes[k]);
    }
    return groups;
}

Trend TrendOf(const std::vector<int>& spikes)
{
    if (spikes.size() < 3) return Trend::Tonic;
    const int first = spikes[1] - spikes[0];
    const int last = spikes[spikes.size() - 1] - spikes[spikes.size() - 2];
    if (last >= 2 * first) return Trend::Adapting;
    if (2 * last <= first) return Trend::Accelerating;
    return Trend::Tonic;
}

bool AllRebound(const RunRecord& record)
{
    if (record.spikes.empty()) return false;
    int from = 0;
    for (int spike : record.spikes) {
        bool negative = false;
        for (int step = from; step <= spike; ++step) {
            if (std::size_t(step) >= record.current.size()) return false;
            const double I = record.CurrentAt(step);
            if (I > 0) return false;
            negative = negative || I < 0;
        }
        if (!negative) return false;
        // A spike's own step belongs to the stretch it ends, so each stretch needs negative
        // current of its own.
        from = spike + 1;
    }
    return true;
}

}  // namespace spiketrace
