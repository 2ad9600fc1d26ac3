#pragma once

#include <QAccessibleWidget>

namespace spiketrace {

class ChartItems;

// A trace panel as assistive tools see it: a chart whose children are the
// things its last run drew (ChartItems), from left to right.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(QWidget* chart);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    // None before the announcer has made them.
    const ChartItems* Items() const;
};

}  // namespace spiketrace
