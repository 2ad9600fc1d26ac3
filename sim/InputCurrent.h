#pragma once

#include <array>

namespace spiketrace {

// The injected current for each millisecond of the 300 ms window: element j
// is the current for millisecond j. Between runs every element is 0; a
// protocol writes only its own elements and relies on the rest being 0.
using InputCurrent = std::array<double, 301>;

}  // namespace spiketrace
