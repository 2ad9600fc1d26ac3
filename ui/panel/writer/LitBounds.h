#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <vector>

namespace spiketrace {

// The smallest rectangle that holds every pixel of `lit`, which is not
// empty: what a writer paints, or tells the compositor is damaged, for an
// operation. Worked out in one pass over the points, which are already at
// hand, rather than through a QPolygon made of a copy of them.
inline QRect LitBounds(const std::vector<QPoint>& lit)
{
    int left = lit.front().x(), right = left, top = lit.front().y(), bottom = top;
    for (const QPoint& p : lit) {
        left = std::min(left, p.x()), right = std::max(right, p.x());
        top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace spiketrace
