#pragma once

// This process's resident memory, now and at its peak, in bytes, as the
// kernel reports it (VmRSS and VmHWM of /proc/self/status); 0 where it
// does not.

#include <fstream>
#include <string>

namespace spiketrace {

inline long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size())) * 1024;
    return 0;
}

inline long ResidentBytes() { return StatusBytes("VmRSS"); }
inline long PeakResidentBytes() { return StatusBytes("VmHWM"); }

}  // namespace spiketrace
