#include "accessibility/ChartItems.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace spiketrace {

namespace {

// An item's accessible interface. It has no object of its own: Qt has no
// ready interface for a part of a widget but those of its item views.
class ChartItemAccessible : public QAccessibleInterface {
public:
    ChartItemAccessible(const ChartItems& items, int index) : items_(items), index_(index) {}

    bool isValid() const override { return index_ < items_.Count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return items_.Chart()->window()->windowHandle(); }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(items_.Chart());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? items_.Name(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? items_.ScreenRect(index_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid() || !items_.Chart()->isVisible();
        return state;
    }

private:
    const ChartItems& items_;
    int index_;
};

}  // namespace

ChartItems::ChartItems(QWidget* chart, std::function<QTransform()> toWidget)
    : QObject(chart), toWidget_(std::move(toWidget))
{
    setObjectName(QStringLiteral("ChartItems"));
}

ChartItems::~ChartItems() { Forget(); }

QWidget* ChartItems::Chart() const { return static_cast<QWidget*>(parent()); }

void ChartItems::Set(std::vector<ChartItem> items)
{
    Forget();
    items_ = std::move(items);
    ids_.assign(items_.size(), 0);
    // No event tells of the new children: assistive tools ask for a chart's
    // children when they review it, as Qt keeps no cache of them on the
    // bus. Qt's reorder event would send one children-changed signal per
    // item, up to 1500 a run, which libatspi 2.46 refuses, with a warning
    // each, for their signature under Qt 6.4.
}

// Kept on the chart, where a screen reader's review looks for it: a part
// of a trace beyond the chart's edge is shown at the edge.
QRect ChartItems::ScreenRect(int index) const
{
    const QRect r = toWidget_().mapRect(items_[std::size_t(index)].place).toAlignedRect();
    const QRect chart = Chart()->rect();
    const int left = std::clamp(r.left(), chart.left(), chart.right());
    const int top = std::clamp(r.top(), chart.top(), chart.bottom());
    const QRect kept(QPoint(left, top), QPoint(std::clamp(r.right(), left, chart.right()),
                                               std::clamp(r.bottom(), top, chart.bottom())));
    return kept.translated(Chart()->mapToGlobal(QPoint(0, 0)));
}

QAccessibleInterface* ChartItems::Interface(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    QAccessible::Id& id = ids_[std::size_t(index)];
    if (!id) id = QAccessible::registerAccessibleInterface(new ChartItemAccessible(*this, index));
    return QAccessible::accessibleInterface(id);
}

int ChartItems::IndexOf(const QAccessibleInterface* item) const
{
    for (std::size_t k = 0; k < ids_.size(); ++k)
        if (ids_[k] && QAccessible::accessibleInterface(ids_[k]) == item) return int(k);
    return -1;
}

// The cache deletes the interfaces; one it has deleted already, at the
// application's end, it no longer knows.
void ChartItems::Forget()
{
    for (QAccessible::Id id : ids_)
        if (id) QAccessible::deleteAccessibleInterface(id);
    ids_.clear();
}

}  // namespace spiketrace
