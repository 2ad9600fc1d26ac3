#pragma once

// Reading what a trace panel has drawn: its backing image holds the drawing
// area in device pixels and is transparent wherever nothing was drawn.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <cmath>

#include "support/Reference.h"

namespace spiketrace {

inline bool Drawn(const QImage& image, int column, int row)
{
    return image.rect().contains(column, row) && qAlpha(image.pixel(column, row)) != 0;
}

inline QList<QPoint> DrawnPixels(const QImage& image)
{
    QList<QPoint> pixels;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            if (Drawn(image, column, row)) pixels.append(QPoint(column, row));
    return pixels;
}

inline bool Blank(const QImage& image) { return DrawnPixels(image).isEmpty(); }

// The columns in which something is drawn on one row, left to right.
inline QList<int> ColumnsOnRow(const QImage& image, int row)
{
    QList<int> columns;
    for (int column = 0; column < image.width(); ++column)
        if (Drawn(image, column, row)) columns.append(column);
    return columns;
}

// The rightmost column with anything drawn in it; -1 on a blank image.
inline int RightmostColumn(const QImage& image)
{
    int rightmost = -1;
    for (const QPoint& p : DrawnPixels(image)) rightmost = std::max(rightmost, p.x());
    return rightmost;
}

inline QString Describe(const QList<QPoint>& pixels)
{
    QString text;
    for (const QPoint& p : pixels.mid(0, 12)) text += QStringLiteral("(%1,%2) ").arg(p.x()).arg(p.y());
    if (pixels.size() > 12) text += QStringLiteral("... %1 in all").arg(pixels.size());
    return text;
}

}  // namespace spiketrace
