#pragma once

#include <QAccessible>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <functional>
#include <vector>

class QWidget;

namespace spiketrace {

// One thing a chart shows, named so that it reads alone, at its place in
// the run's user coordinates of the chart.
struct ChartItem {
    QString name;
    QRectF place;
};

// The things a chart shows, each an accessible object of its own, a list
// item at its place on the chart, so that a screen reader's review steps
// through them from left to right. They take no focus. An object of the
// chart widget, which its accessible interface (ChartAccessible) finds;
// the items' interfaces are made when first asked for and live until the
// items are set anew, as Qt's own table cells do.
class ChartItems : public QObject {
    Q_OBJECT

public:
    // `toWidget` maps the chart's user coordinates to the widget's own, as
    // they are when it is asked.
    ChartItems(QWidget* chart, std::function<QTransform()> toWidget);
    ~ChartItems() override;

    // In their order from left to right.
    void Set(std::vector<ChartItem> items);

    QWidget* Chart() const;
    int Count() const { return int(items_.size()); }
    const QString& Name(int index) const { return items_[std::size_t(index)].name; }
    // The item's place on the screen, at least a pixel wide and high, and
    // within the chart.
    QRect ScreenRect(int index) const;
    // The item's interface, registered with Qt's cache; nullptr where
    // there is no such item.
    QAccessibleInterface* Interface(int index) const;
    int IndexOf(const QAccessibleInterface* item) const;

private:
    void Forget();

    std::function<QTransform()> toWidget_;
    std::vector<ChartItem> items_;
    mutable std::vector<QAccessible::Id> ids_;  // 0 where not yet made
};

}  // namespace spiketrace
