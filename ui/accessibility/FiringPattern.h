#pragma once

#include <vector>

namespace spiketrace {

struct RunRecord;

// The spikes of a run in the groups the eye sees on the trace, by one
// rule: the intervals between successive spikes, sorted, fall into short
// ones (within a burst) and long ones (between bursts) where one interval
// is at least BurstGap times the next shorter one; at the largest such jump
// when there are several. Without such a jump, and with fewer than three
// spikes, all spikes are one group. Each group lists its crossing steps.
inline constexpr double BurstGap = 4;
std::vector<std::vector<int>> SpikeGroups(const std::vector<int>& spikes);

// How the intervals of spikes in one group go: the rate falls at least by
// half from the first interval to the last (adapting), rises at least
// twofold (accelerating), or stays within that (tonic).
enum class Trend { Tonic, Adapting, Accelerating };
Trend TrendOf(const std::vector<int>& spikes);

// Whether every spike of the run is a rebound after hyperpolarisation:
// between it and the spike before (or the start) the current was negative
// and never positive.
bool AllRebound(const RunRecord& record);

}  // namespace spiketrace
