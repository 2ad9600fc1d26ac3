#pragma once

#include "Table.h"

namespace spiketrace {

// The yardstick of the integration row: one DC run's arithmetic alone, the
// same statements in the same grouping as Simulate, on the start-up
// parameters as plain numbers, in a bare loop that checks nothing and draws
// nothing. In microseconds; throws where its result is not a run's.
Sample IntegrationFloor(Bench& bench);

// The same loop with the run's lines, each a call of a drawing target that
// draws nothing: what a run cannot do without, since every line is handed
// to its panel at once.
Sample IntegrationFloorWithLines(Bench& bench);

}  // namespace spiketrace
