#pragma once

#include <string>

#include "Fakes.h"

class Form1;

// Shows the window and waits until the display server has it on the screen.
void ShowAndWait(Form1& window);

// One click on "DC" and the run it starts, until the display server has
// done everything the run asked of it; in seconds.
double TimedRun(Form1& window);

// The child's side (--serve): shows the window on the platform its
// environment selects, says "ready <platform>", then answers "run" with
// the seconds of one run and "rss N K" with the peak resident memory after
// N runs and its growth from run K to run N, in MB, until "quit".
int Serve(int argc, char** argv);
