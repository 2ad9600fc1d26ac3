#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QLocale;

namespace spiketrace {

// A stretch of equal samples, or of three or more stretches that rise or
// fall by equal steps (a ramp); values to the thousandth.
struct CurrentPiece {
    double from, to;          // the first and last value
    std::size_t first, last;  // sample indices, both included
    bool ramp;
};
std::vector<CurrentPiece> CurrentPieces(const std::vector<double>& samples);

// An input current in words, from its samples, `msPerSample` apart from
// 0 ms on: "0 until 50 ms, then 10 until 300 ms"; a current that is one
// value with stretches of others, "0, with pulses of -20 from 50 to 54 ms
// and -20 from 200 to 209 ms"; a current that changes by equal amounts,
// "rising from 0 at 0 ms to 30 at 300 ms". A stretch goes from the time of
// the last sample before it to the time of its own last sample.
QString CurrentInWords(const std::vector<double>& samples, double msPerSample,
                       const QLocale& locale);

// A current value or a time in milliseconds as the locale writes it, with
// as many digits as it has, to the thousandth: "10", "0.1", "50.5".
QString Amount(double x, const QLocale& locale);

// Items in a sentence: "a", "a and b", "a, b and c".
QString Listed(const QStringList& items);

}  // namespace spiketrace
