#pragma once

#include "sim/InputCurrent.h"

namespace spiketrace {

// The four input-current time courses a run can be given.
enum class StimulusProtocol { DCdep, Pulses, Graded, HyperP };

// Writes the protocol's current into I. Elements the protocol does not
// select are left as they are: the caller hands over an all-zero array.
void Fill(StimulusProtocol protocol, InputCurrent& I);

}  // namespace spiketrace
