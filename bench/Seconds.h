#pragma once

#include <QElapsedTimer>
#include <utility>

namespace spiketrace {

// How long `work` takes, in seconds, by the monotonic clock.
template <typename Work>
double SecondsOf(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    std::forward<Work>(work)();
    return double(timer.nsecsElapsed()) * 1e-9;
}

}  // namespace spiketrace
