#pragma once

#include <string>

#include "DrawingTarget.h"
#include "ParameterSource.h"

class Form1;

// A drawing target that draws nothing, for timing the integration alone.
class NullTarget : public DrawingTarget {
public:
    void Clear() override {}
    void SetPoint(float, float, Rgb) override {}
    void LineTo(float, float, Rgb) override {}
};

// The fields' start-up texts.
class DefaultParameters : public ParameterSource {
public:
    std::string_view Text(Parameter parameter) const override;
};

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
