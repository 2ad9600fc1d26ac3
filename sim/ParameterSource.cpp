/*
 * Maps each parameter to its letter; a value outside the enum gives an empty text.
 */
#include "sim/ParameterSource.h"

namespace spiketrace {

const char* NameOf(Parameter parameter)
{
    switch (parameter) {
    case Parameter::A: return "a";
    case Parameter::B: return "b";
    case Parameter::C: return "c";
    case Parameter::D: return "d";
    }
    return "";
}

}  // namespace spiketrace
