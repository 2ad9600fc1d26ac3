/*
 * Presents a chart widget to assistive tools by passing questions about its children to the
 * ChartItems object directly under the widget; while there is none, the chart reports no children.
 */
#include "accessibility/ChartAccessible.h"

#include <QWidget>

#include "accessibility/ChartItems.h"

namespace spiketrace {

ChartAccessible::ChartAccessible(QWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

const ChartItems* ChartAccessible::Items() const
{
    // Looked up anew on each call, so no pointer is kept that could outlive the items.
    return widget()->findChild<ChartItems*>(QString(), Qt::FindDirectChildrenOnly);
}

int ChartAccessible::childCount() const
{
    const ChartItems* items = Items();
    return items ? items->Count() : 0;
}

QAccessibleInterface* ChartAccessible::child(int index) const
{
    const ChartItems* items = Items();
    return items ? items->Interface(index) : nullptr;
}

int ChartAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const ChartItems* items = Items();
    return items ? items->IndexOf(child) : -1;
}

QAccessibleInterface* ChartAccessible::childAt(int x, int y) const
{
    const ChartItems* items = Items();
    // The point and the rectangles are both in screen coordinates; where items overlap, the first
    // in order wins.
    for (int k = 0; items && k < items->Count(); ++k)
        if (items->ScreenRect(k).contains(x, y)) return items->Interface(k);
    return nullptr;
}

}  // namespace spiketrace
