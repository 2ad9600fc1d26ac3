/*
 * Turns a sampled current into a sentence. CurrentPieces joins equal neighbours into flat
 * stretches, then evenly stepped stretches into ramps; CurrentInWords words the pieces either as a
 * base value with pulses or as a list in order of time. Samples are rounded the same way when they
 * are compared as when Amount writes them, so values that read alike count as equal.
 */
#include "accessibility/CurrentWords.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace spiketrace {

namespace {

// Adding 0.0 turns a negative zero, which -0.0004 rounds to, into plain zero.
double Rounded(double x) { return std::round(x * 1000) / 1000 + 0.0; }

}  // namespace

std::vector<CurrentPiece> CurrentPieces(const std::vector<double>& samples)
{
    using Piece = CurrentPiece;
    std::vector<Piece> flat;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double value = Rounded(samples[i]);
        if (!flat.empty() && flat.back().to == value)
            flat.back().last = i;
        else
            flat.push_back({value, value, i, i, false});
    }
    // Three stretches or more, each a step of the same size from the one
    // before, make one ramp.
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < flat.size();) {
        const auto stepAt = [&](std::size_t k) { return flat[k + 1].from - flat[k].from; };
        std::size_t end = i;
        if (i + 2 < flat.size()) {
            // Steps are differences of rounded decimals, so 0.3 - 0.2 and 0.2 - 0.1 differ in
            // their last bits; 1e-6 absorbs that and stays far below a thousandth, the least by
            // which truly different steps differ.
            const double step = stepAt(i);
            while (end + 1 < flat.size() && std::abs(stepAt(end) - step) < 1e-6) ++end;
        }
        if (end >= i + 2) {
            // Samples 0, 1, 2, 3, 3 give one ramp from 0 to 3 over indices 0 to 4. Its last
            // stretch is used up with it, so the next piece starts after it.
            pieces.push_back({flat[i].from, flat[end].from, flat[i].first, flat[end].last, true});
            i = end + 1;
        } else {
            pieces.push_back(flat[i]);
            ++i;
        }
    }
    return pieces;
}

QString Listed(const QStringList& items)
{
    // An empty list returns here as an empty string, so back() below has an item to give.
    if (items.size() < 2) return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.back();
}

QString Amount(double x, const QLocale& locale)
{
    // Rounding first lets a sum such as 0.1 + 0.2 read as 0.3 and not with all the digits of its
    // binary error.
    return locale.toString(Rounded(x), 'g', QLocale::FloatingPointShortest);
}

QString CurrentInWords(const std::vector<double>& samples, double msPerSample,
                       const QLocale& locale)
{
    const std::vector<CurrentPiece> pieces = CurrentPieces(samples);
    if (pieces.empty()) return QString();
    const auto time = [&](std::size_t index) { return Amount(double(index) * msPerSample, locale); };
    const auto start = [&](std::size_t k) { return k == 0 ? time(0) : time(pieces[k - 1].last); };

    // One value throughout, but for stretches of others between.
    const double base = pieces.front().from;
    // The count must be odd so that the current ends at its base as it began: 0, 5, 0 is a pulse,
    // while 0, 5 is listed in order.
    bool pulses = pieces.size() >= 3 && pieces.size() % 2 == 1;
    for (std::size_t k = 0; k < pieces.size() && pulses; ++k)
        pulses = !pieces[k].ramp && (k % 2 == 0) == (pieces[k].from == base);
    if (pulses) {
        QStringList each;
        for (std::size_t k = 1; k < pieces.size(); k += 2)
            each << QStringLiteral("%1 from %2 to %3 ms")
                        .arg(Amount(pieces[k].from, locale), start(k), time(pieces[k].last));
        return QStringLiteral("%1, with %2 %3")
            .arg(Amount(base, locale),
                 each.size() == 1 ? QStringLiteral("a pulse of") : QStringLiteral("pulses of"),
                 Listed(each));
    }

    QStringList parts;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const CurrentPiece& p = pieces[k];
        // Neighbouring stretches differ in value, so a ramp's ends are never equal and one that
        // does not rise falls.
        QString part = p.ramp ? QStringLiteral("%1 from %2 at %3 ms to %4 at %5 ms")
                                    .arg(p.to > p.from ? QStringLiteral("rising")
                                                       : QStringLiteral("falling"),
                                         Amount(p.from, locale), time(p.first),
                                         Amount(p.to, locale), time(p.last))
                              : QStringLiteral("%1 until %2 ms")
                                    .arg(Amount(p.from, locale), time(p.last));
        parts << (k == 0 ? part : QStringLiteral("then ") + part);
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace spiketrace
