#pragma once

#include <string_view>

namespace spiketrace {

// The four model parameters, named after the fields that hold them.
enum class Parameter { A, B, C, D };

// The parameter's name as the user knows it: "a" to "d".
const char* NameOf(Parameter parameter);

// Where a run reads its parameters: the current text of a field, in UTF-8,
// as the run is to read it. Nothing else runs while a run does, so the
// texts stay as they are through a run: a run asks for a field's text once,
// the first time it needs that parameter. The text it gets stays valid
// until that parameter is asked for again.
class ParameterSource {
public:
    virtual ~ParameterSource() = default;
    virtual std::string_view Text(Parameter parameter) const = 0;

    // The text exactly as the field holds it, given the text Text handed
    // out last, where that is another form of it (with invisible marks
    // removed, say): what a run quotes when it cannot read the parameter.
    // Valid as long as Text's.
    virtual std::string_view Written(Parameter, std::string_view read) const { return read; }
};

}  // namespace spiketrace
