// The four fields keep one alignment whatever their texts start with: the
// locale's reading direction, right in right-to-left locales, where Reset
// writes c with a minus and its right-to-left mark, and left elsewhere.

#include <QtTest>

#include "Controls.h"

using namespace spiketrace;

namespace {

// The blank columns left and right of the text the field shows.
QPair<int, int> Margins(QLineEdit* field)
{
    field->deselect();
    field->setCursorPosition(0);
    const QImage image = field->grab().toImage();
    const QColor background = field->palette().color(QPalette::Base);
    int first = image.width(), last = -1;
    // The rows in the middle of the field, clear of its frame.
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < qGray(background.rgb()) - 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, image.width() - 1 - last};
}

}  // namespace

class TestFieldAlignment : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void oneAlignment_data();
    void oneAlignment();
};

void TestFieldAlignment::oneAlignment_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("right");
    for (const char* locale : {"ar_EG", "fa_IR", "he_IL"})
        QTest::newRow(locale) << locale << true;
    for (const char* locale : {"en_US", "sv_SE", "de_DE"})
        QTest::newRow(locale) << locale << false;
}

void TestFieldAlignment::oneAlignment()
{
    QFETCH(QString, locale);
    QFETCH(bool, right);

    QLocale::setDefault(QLocale(locale));
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const bool reset : {false, true}) {
        if (reset) form.Reset_Click();
        for (const QString& name : Fields) {
            const auto [left, rightMargin] = Margins(Field(form, name));
            QVERIFY2((left > rightMargin) == right,
                     qPrintable(QStringLiteral("%1 \"%2\": margins %3 and %4")
                                    .arg(name, Field(form, name)->text())
                                    .arg(left)
                                    .arg(rightMargin)));
        }
    }
}

QTEST_MAIN(TestFieldAlignment)
#include "tst_fieldalignment.moc"
