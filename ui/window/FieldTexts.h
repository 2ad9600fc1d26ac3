#pragma once

#include <QMetaObject>
#include <optional>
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
    ~FieldTexts() override;

    std::string_view Text(Parameter parameter) const override;
    std::string_view Written(Parameter parameter, std::string_view read) const override;

private:
    QLineEdit* fields_[4];
    // The texts as a run reads them, each made when a run asks for it
    // first after its field's text changed: a field of some megabytes is
    // not made readable again for every run.
    mutable std::optional<std::string> readable_[4];
    QMetaObject::Connection changes_[4];
    // The text a failed run quotes, as the field holds it.
    mutable std::string written_;
};

}  // namespace spiketrace
