#pragma once

#include <cstdint>
#include <string_view>

namespace spiketrace {

// The four model parameters, named after the fields that hold them.
enum class Parameter { A, B, C, D };

// The parameter's name as the user knows it: "a" to "d".
const char* NameOf(Parameter parameter);

// Where a run reads its parameters: the current text of a field, in UTF-8,
// as the run is to read it. A run asks anew every time it needs a value;
// the text it gets stays valid until it asks for the same parameter again.
class ParameterSource {
public:
    virtual ~ParameterSource() = default;
    virtual std::string_view Text(Parameter parameter) const = 0;

    // The text exactly as the field holds it, given the text Text handed
    // out last, where that is another form of it (with invisible marks
    // removed, say): what a run quotes when it cannot read the parameter.
    // Valid as long as Text's.
    virtual std::string_view Written(Parameter, std::string_view read) const { return read; }

    // Who the text last handed out for the parameter is, so that a run can
    // tell a text it has read before without comparing it, however long it
    // is: two texts of one parameter with the same identity other than 0
    // are the same text. 0 says nothing, and the run compares the text.
    virtual std::uint64_t TextIdentity(Parameter) const { return 0; }
};

}  // namespace spiketrace
