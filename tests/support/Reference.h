#pragma once

// The program's reference behaviour as several suites check it: the
// fields' start-up texts, what a run of each protocol does with them, the
// panels' scales, and the comparisons that go with them.

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "sim/InputCurrent.h"

namespace spiketrace::reference {

// The texts of the fields a, b, c and d at start-up and after Reset under
// a locale that writes the decimal point.
inline constexpr std::array<std::string_view, 4> StartTexts = {"0.02", "0.2", "-65", "8"};

inline QStringList StartTextList()
{
    QStringList texts;
    for (const std::string_view text : StartTexts)
        texts << QString::fromLatin1(text.data(), qsizetype(text.size()));
    return texts;
}

// With the start-up texts: the steps (1 to 3000) at which v exceeds 30 mV,
// the drawing operations of a whole run on both panels, and the final v
// and u of the runs whose figures are fixed to the last bit by the grouping
// of the arithmetic. The last Graded crossing falls on the last step and
// leaves v at c exactly.
inline const QList<int> DcCrossings = {543, 737, 1189, 1640, 2091, 2542, 2993};
inline const QList<int> PulsesCrossings = {678};
inline const QList<int> GradedCrossings = {449,  859,  1172, 1435, 1666, 1875, 2067,
                                           2245, 2412, 2570, 2720, 2863, 3000};
inline const QList<int> HyperPCrossings = {};

// With c = -50 and d = 2 (a chattering neuron) and the other start-up
// texts, the DC run fires five bursts: the crossing steps.
inline const std::array<std::string_view, 4> ChatteringTexts = {"0.02", "0.2", "-50", "2"};
inline const QList<int> ChatteringCrossings = {543,  559,  576,  595,  616,  641,  672,
                                               1137, 1158, 1182, 1212, 1263, 1744, 1765,
                                               1789, 1818, 1867, 2348, 2369, 2393, 2422,
                                               2472, 2953, 2974, 2998};

inline constexpr int DcOperations = 6011;
inline constexpr int PulsesOperations = 6005;
inline constexpr int GradedOperations = 6017;
inline constexpr int HyperPOperations = 6004;

inline constexpr double DcFinalV = -69.088473442930606;
inline constexpr double DcFinalU = 0.29141899851184505;
inline constexpr double GradedFinalV = -65.0;
inline constexpr double GradedFinalU = 17.329757557530183;

// The panels' scales: twips per user unit across (both panels) and down
// (the potential panel V_MAP, the current panel I_MAP), and 15 twips to a
// pixel at 96 dpi. The window's placement declares its own under the same
// names; these stand apart, so that a test that checks the window against
// them compares two values written down independently.
inline constexpr float TwipsPerUnitX = 26.35f;
inline constexpr float VMapTwipsPerUnitY = 20.500057f;
inline constexpr float IMapTwipsPerUnitY = 11.099937f;
inline constexpr double TwipsPerPixel = 15;

// The device column of time x (ms) on either panel, or the device row of
// y on a panel of that scale down, at a device pixel ratio; the run hands
// coordinates over in single precision.
inline int ColumnOf(double x, double ratio = 1)
{
    return int(std::floor(double(float(x)) * double(TwipsPerUnitX) /
                          TwipsPerPixel * ratio));
}
inline int RowOf(double y, float twipsPerUnitY, double ratio = 1)
{
    return int(std::floor(double(float(y)) * double(twipsPerUnitY) / TwipsPerPixel *
                          ratio));
}

// The time of a step of the run, 0.1 ms apart.
inline double TimeOfStep(int step) { return step * 0.1; }

// The row of y = 20, the 30 mV level every threshold crossing reaches on
// the potential panel, and of y = 115, the reset to c = -65 mV, at 96 dpi.
// Nothing else of a trace with the start-up texts comes up to the first.
inline const int CrossingRow = RowOf(20, VMapTwipsPerUnitY);
inline const int ResetRow = RowOf(115, VMapTwipsPerUnitY);

// The columns of the crossing strokes the steps draw, at 96 dpi times the
// ratio; a crossing at x = 300 falls one past the last column and is not
// seen.
inline QList<int> StrokeColumns(const QList<int>& steps, double ratio = 1)
{
    const int columns = int(std::floor(527 * ratio));
    QList<int> strokes;
    for (int step : steps)
        if (const int column = ColumnOf(TimeOfStep(step), ratio); column < columns)
            strokes.append(column);
    return strokes;
}

// Whether every element of the input current is zero, as it must be after
// every run, completed or failed.
inline bool AllZero(const InputCurrent& I)
{
    return std::all_of(I.begin(), I.end(), [](double current) { return current == 0; });
}

}  // namespace spiketrace::reference
