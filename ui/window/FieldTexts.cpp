#include "window/FieldTexts.h"

#include <QLineEdit>

#include "text/ReadableText.h"

namespace spiketrace {

FieldTexts::FieldTexts(QLineEdit* a, QLineEdit* b, QLineEdit* c, QLineEdit* d)
    : fields_{a, b, c, d}
{
    for (int field = 0; field < 4; ++field)
        changes_[field] = QObject::connect(fields_[field], &QLineEdit::textChanged,
                                           [this, field] { readable_[field].reset(); });
}

FieldTexts::~FieldTexts()
{
    for (const QMetaObject::Connection& change : changes_) QObject::disconnect(change);
}

std::string_view FieldTexts::Text(Parameter parameter) const
{
    const int field = static_cast<int>(parameter);
    if (!readable_[field]) readable_[field] = ReadableText(fields_[field]->text()).toStdString();
    return *readable_[field];
}

// Asked for within the run that read the text, while the field still holds
// it: nothing else runs in between.
std::string_view FieldTexts::Written(Parameter parameter, std::string_view) const
{
    return written_ = fields_[static_cast<int>(parameter)]->text().toStdString();
}

}  // namespace spiketrace
