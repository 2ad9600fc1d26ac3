#pragma once

#include <string>

#include "sim/ParameterSource.h"

class QLineEdit;

namespace spiketrace {

// The run's parameter source: the current texts of the four fields, as the
// run reads them (ReadableText, in UTF-8).
class FieldTexts : public ParameterSource {
public:
    // The fields of a, b, c and d, which outlive this.
    FieldTexts(QLineEdit* a, QLineEdit* b, QLineEdit* c, QLineEdit* d);

    std::string_view Text(Parameter parameter) const override;
    std::string_view Written(Parameter parameter, std::string_view read) const override;

private:
    QLineEdit* fields_[4];
    // The texts as last handed to a run.
    mutable std::string readable_[4];
    // The text a failed run quotes, as the field holds it.
    mutable std::string written_;
};

}  // namespace spiketrace
