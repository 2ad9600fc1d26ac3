#include "window/FieldTexts.h"

#include <QLineEdit>

#include "text/ReadableText.h"

namespace spiketrace {

FieldTexts::FieldTexts(QLineEdit* a, QLineEdit* b, QLineEdit* c, QLineEdit* d)
    : fields_{a, b, c, d}
{
}

std::string_view FieldTexts::Text(Parameter parameter) const
{
    const int field = static_cast<int>(parameter);
    const QString text = fields_[field]->text();
    QString& last = texts_[field];
    // While the copy in texts_ is kept, the field cannot change its text in
    // place: the same data means the same text.
    const bool same = !last.isNull() && text.isSharedWith(last) &&
                      text.constData() == last.constData() && text.size() == last.size();
    if (!same) {
        last = text;
        readable_[field] = ReadableText(text).toStdString();
        identities_[field] = ++lastIdentity_;
    }
    return readable_[field];
}

std::string_view FieldTexts::Written(Parameter parameter, std::string_view) const
{
    return written_ = texts_[static_cast<int>(parameter)].toStdString();
}

std::uint64_t FieldTexts::TextIdentity(Parameter parameter) const
{
    return identities_[static_cast<int>(parameter)];
}

}  // namespace spiketrace
