#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "sim/ParameterSource.h"

class QLineEdit;

namespace spiketrace {

// The run's parameter source: the current texts of the four fields, as the
// run reads them (ReadableText, in UTF-8). A run reads a and b at every
// step; a field's text is made readable again, and gets a new identity,
// only when the field holds another text than the one last handed out.
class FieldTexts : public ParameterSource {
public:
    // The fields of a, b, c and d, which outlive this.
    FieldTexts(QLineEdit* a, QLineEdit* b, QLineEdit* c, QLineEdit* d);

    std::string_view Text(Parameter parameter) const override;
    std::string_view Written(Parameter parameter, std::string_view read) const override;
    std::uint64_t TextIdentity(Parameter parameter) const override;

private:
    QLineEdit* fields_[4];
    // The texts as last handed to a run, and as the run reads them.
    mutable QString texts_[4];
    mutable std::string readable_[4];
    // The text a failed run quotes, as the field holds it.
    mutable std::string written_;
    // Counts the texts handed out: each new one gets the next number.
    mutable std::uint64_t identities_[4]{};
    mutable std::uint64_t lastIdentity_ = 0;
};

}  // namespace spiketrace
