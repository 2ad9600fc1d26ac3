/*
 * Writes one of four input currents into the array, one element per millisecond from 1 to 300;
 * element 0 is left alone. A run reads the element nearest to its time, so each value holds for
 * about a millisecond around j.
 */
#include "sim/StimulusProtocol.h"

namespace spiketrace {

namespace {

// The windows are open intervals on the millisecond j: lo < j < hi.
bool Within(int j, int lo, int hi) { return lo < j && j < hi; }

}  // namespace

void Fill(StimulusProtocol protocol, InputCurrent& I)
{
    for (int j = 1; j <= 300; ++j) {
        switch (protocol) {
        case StimulusProtocol::DCdep:
            if (j > 50) I[j] = 10;
            break;
        case StimulusProtocol::Pulses:
            // Both bounds are left out: 51 to 54 get the current.
            if (Within(j, 50, 55)) I[j] = 5;
            if (Within(j, 57, 62)) I[j] = 5;
            if (Within(j, 64, 69)) I[j] = 5;
            if (Within(j, 71, 76)) I[j] = 5;
            if (Within(j, 200, 205)) I[j] = -10;
            if (Within(j, 210, 215)) I[j] = 5;
            break;
        case StimulusProtocol::Graded:
            // Divided as a double, so 45 gives 4.5, not 4.
            I[j] = static_cast<double>(j) / 10;
            break;
        case StimulusProtocol::HyperP:
            if (Within(j, 50, 55)) I[j] = -20;
            if (Within(j, 200, 210)) I[j] = -20;
            break;
        }
    }
}

}  // namespace spiketrace
