#pragma once

#include <QString>
#include <QTest>

// QCOMPARE compares floating-point values fuzzily; coordinates and the
// model's values are compared bit for bit.
#define COMPARE_EXACT(actual, expected)                                                       \
    QVERIFY2((actual) == (expected), qPrintable(QString("%1 is %2, expected %3")             \
                                                    .arg(#actual)                             \
                                                    .arg(double(actual), 0, 'g', 17)         \
                                                    .arg(double(expected), 0, 'g', 17)))
