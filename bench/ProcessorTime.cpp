/*
 * Joins the whole seconds and the nanoseconds of the process's CPU clock into one double.
 */
#include "ProcessorTime.h"

#include <ctime>

namespace spiketrace {

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

}  // namespace spiketrace
