#pragma once

namespace spiketrace {

// The processor time this process has used so far, all its threads
// together (Qt's event threads among them), in seconds.
double ProcessorSeconds();

// The processor time `work` takes this process, in seconds.
template <typename Work>
double ProcessorTimeOf(Work&& work)
{
    const double before = ProcessorSeconds();
    work();
    return ProcessorSeconds() - before;
}

}  // namespace spiketrace
