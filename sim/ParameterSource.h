#pragma once

#include <string>

// The four model parameters, named after the fields that hold them.
enum class Parameter { A, B, C, D };

// The parameter's name as the user knows it: "a" to "d".
const char* NameOf(Parameter parameter);

// Where a run reads its parameters: the current text of a field, exactly as
// the field holds it. A run asks anew every time it needs a value.
class ParameterSource {
public:
    virtual ~ParameterSource() = default;
    virtual std::string Text(Parameter parameter) const = 0;
};
