#pragma once

// Stand-ins for a run's surroundings, for runs without the window.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "sim/DrawingTarget.h"
#include "sim/ParameterSource.h"
#include "support/Reference.h"

namespace spiketrace {

// A drawing target that draws nothing.
class NullTarget : public DrawingTarget {
public:
    void Clear() override {}
    void SetPoint(float, float, Rgb) override {}
    void LineTo(float, float, Rgb) override {}
};

// Four fixed parameter texts: a, b, c and d; by default the fields'
// start-up texts.
class FixedParameters : public ParameterSource {
public:
    FixedParameters() = default;
    explicit FixedParameters(std::array<std::string, 4> texts) : texts_(std::move(texts)) {}

    std::string_view Text(Parameter parameter) const override
    {
        return texts_[static_cast<std::size_t>(parameter)];
    }

private:
    std::array<std::string, 4> texts_{
        std::string(reference::StartTexts[0]), std::string(reference::StartTexts[1]),
        std::string(reference::StartTexts[2]), std::string(reference::StartTexts[3])};
};

}  // namespace spiketrace
