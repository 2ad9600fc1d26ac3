#pragma once

namespace spiketrace {

// The benchmark's child (spiketrace_bench --serve): shows the window on the
// platform its environment selects, says "ready <platform>", and then
// answers one line for each command line, until "quit" or the end of its
// input:
//   run             the seconds of one run in the window
//   floor           the seconds of one drawing of the platform's yardstick
//   floor-reader    the same on Wayland, while a second thread reads the
//                   yardstick's connection
//   run-long-texts  the seconds of one run in a second window whose fields
//                   hold a 10 MB number each that reads as the default
//   convert-long-texts  the seconds of converting those four texts once
//                   each, as such a run does
//   rss N K         the peak resident memory after N runs and its growth
//                   from run K to run N, in MB
// and "error <why>" where it cannot.
int Serve(int argc, char** argv);

}  // namespace spiketrace
