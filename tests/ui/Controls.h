#pragma once

// The window's controls as its tests find and work them: the parameter
// fields by name, a panel, the fields' texts, a click with the messages it
// showed, the crossing strokes a run left on the potential panel, and the
// DC run of the start-up parameters.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

#include "Pixels.h"
#include "panel/TracePanel.h"
#include "support/MessageCloser.h"
#include "support/Panels.h"
#include "support/Reference.h"
#include "window/Form1.h"

namespace spiketrace {

// A control of the window by its name; a missing one ends the test.
template <typename Control = QWidget>
Control* Find(const Form1& form, const QString& name)
{
    auto* control = form.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
    if (!control) qFatal("no control %s", qPrintable(name));
    return control;
}

inline TracePanel* Panel(const Form1& form, const QString& name)
{
    return qobject_cast<TracePanel*>(Find(form, name));
}

inline QStringList Texts(const Form1& form)
{
    QStringList texts;
    for (const QString& name : Fields) texts << Field(form, name)->text();
    return texts;
}

// The columns of the crossing strokes on the potential panel.
inline QList<int> Strokes(const Form1& form)
{
    return ColumnsOnRow(Panel(form, "V_MAP")->Drawing(), reference::CrossingRow);
}

// Clicks the button and returns the texts of the messages the click showed.
inline QStringList Click(Form1& form, const QString& button)
{
    MessageCloser catcher;
    QTest::mouseClick(Find<QPushButton>(form, button), Qt::LeftButton);
    QCoreApplication::processEvents();
    return catcher.Texts();
}

// A DC run with parameters that read as the defaults: no message, the
// seven crossings, and the input current zero again.
inline void ExpectDcReference(Form1& form)
{
    QCOMPARE(Click(form, "DCdep"), QStringList());
    QCOMPARE(Strokes(form), reference::StrokeColumns(reference::DcCrossings));
    QVERIFY(reference::AllZero(form.Current()));
}

// A message as the window writes it, spelled with ⟨ and ⟩ for the ends of
// its left-to-right isolates (U+2066 and U+2069), which show nothing.
inline QString Isolates(QString spelled)
{
    return spelled.replace(QChar(0x27E8), QChar(0x2066)).replace(QChar(0x27E9), QChar(0x2069));
}

}  // namespace spiketrace
