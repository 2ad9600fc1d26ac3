#pragma once

#include <string_view>

// The four model parameters, named after the fields that hold them.
enum class Parameter { A, B, C, D };

// The parameter's name as the user knows it: "a" to "d".
const char* NameOf(Parameter parameter);

// Where a run reads its parameters: the current text of a field, exactly as
// the field holds it, in UTF-8. A run asks anew every time it needs a value;
// the text it gets stays valid until it asks for the same parameter again.
class ParameterSource {
public:
    virtual ~ParameterSource() = default;
    virtual std::string_view Text(Parameter parameter) const = 0;
};
