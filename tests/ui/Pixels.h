#pragma once

// Reading what a trace panel has drawn: its backing image holds the drawing
// area in device pixels and is transparent wherever nothing was drawn.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <cmath>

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

// The column of time x (ms) on either panel: 26.35 twips per unit across,
// 15 twips to a pixel at 96 dpi, times the device pixel ratio; the run hands
// the time over in single precision.
inline int ColumnOf(double x, double ratio = 1)
{
    return int(std::floor(double(float(x)) * double(26.35f) / 15 * ratio));
}

// The time of a step of the run, 0.1 ms apart.
inline double TimeOfStep(int step) { return step * 0.1; }

// The row of y = 20, the 30 mV level every threshold crossing reaches on
// the potential panel. Nothing else of a trace with the default parameters
// comes up to it.
inline constexpr int CrossingRow = 27;

// The columns of the crossing strokes the steps draw; a crossing at x = 300
// falls one past the last column and is not seen.
inline QList<int> StrokeColumns(const QList<int>& steps)
{
    QList<int> columns;
    for (int step : steps)
        if (const int column = ColumnOf(TimeOfStep(step)); column < 527) columns.append(column);
    return columns;
}

inline QString Describe(const QList<QPoint>& pixels)
{
    QString text;
    for (const QPoint& p : pixels.mid(0, 12)) text += QStringLiteral("(%1,%2) ").arg(p.x()).arg(p.y());
    if (pixels.size() > 12) text += QStringLiteral("... %1 in all").arg(pixels.size());
    return text;
}
