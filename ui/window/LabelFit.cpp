#include "window/LabelFit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "window/FormLabels.h"
#include "window/Placement.h"

namespace spiketrace {

namespace {

// At the layout's own size the font is shrunk to fit, but not below 7 pt
// and by no more than a quarter, which is about as far as the usual 9-point
// desktop font must shrink there; a font that needs more keeps its size,
// and the layout grows, in sixteenths, up to four times its size.
constexpr double SmallestPoints = 7.0;
constexpr double SmallestShare = 0.75;
constexpr double PointStep = 0.25;
constexpr double ScaleStep = 1.0 / 16;
constexpr double LargestScale = 4;
// Between a field's or button's text and its edges: the frame and margin
// of a field (Qt's line edit keeps 2 pixels beside its frame), the outline
// of a button.
constexpr double FieldMargin = 2;
constexpr double ButtonMargin = 2;

// The horizontal extent of a piece's ink, in the window's coordinates, where
// the piece stands in a label's text drawn from x.
struct Ink {
    double left, right;
};

Ink InkOf(const QFontMetricsF& metrics, double x, const QString& text, const QString& piece)
{
    const double pen = x + metrics.horizontalAdvance(text.left(text.indexOf(piece)));
    const QRectF ink = metrics.tightBoundingRect(piece);
    return {pen + ink.left(), pen + ink.right()};
}

// A label's pieces: its text between runs of two or more spaces.
QStringList Pieces(const QLabel* label)
{
    static const QRegularExpression run(QStringLiteral(" {2,}"));
    return label->text().split(run, Qt::SkipEmptyParts);
}

double Right(const QWidget* control) { return control->x() + control->width(); }

// A font's metrics as the window paints it on its screen. A font measured
// on no paint device is resolved at the dpi it was made with, and Qt's
// Wayland platform makes the application font before it knows its screen,
// at Qt's fallback of 100 dpi: 13 px for 9 pt where the labels paint 12.
QFontMetricsF Metrics(const QFont& font, const FormLabels& l) { return {font, l.Form1}; }
QFontInfo Info(const QFont& font, const FormLabels& l) { return QFontInfo(QFont(font, l.Form1)); }

QFont Spaced(QFont font, double wordSpacing)
{
    font.setWordSpacing(wordSpacing);
    return font;
}

struct Arrangement {
    bool fits = true;
    double namesSpacing = 0;   // of Label1
    double squareSpacing = 0;  // of Label2
    int squareX = 0;           // of Label3
    QFont square;              // of Label3
};

// Label1's word spacing that puts each name into the gap between the
// controls on its left and right, one pixel clear of the right one where
// that leaves every name in its gap. QTextEngine adds a font's word spacing
// once to each run of spaces, so a name's place grows linearly with it.
void PlaceNames(const FormLabels& l, const QFont& font, Arrangement& a)
{
    const QLabel* names = l.Label1;
    const QString& text = names->text();
    const QStringList pieces = Pieces(names);
    const QWidget* right[] = {l.A, l.B, l.C, l.D, l.DCdep};
    if (pieces.size() != int(std::size(right))) {
        a.fits = false;
        return;
    }
    const QFontMetricsF plain = Metrics(font, l);
    const QFontMetricsF spaced = Metrics(Spaced(font, 1), l);
    double lowest = -1e9, highest = 1e9, clear = 1e9;
    for (int i = 0; i < pieces.size(); ++i) {
        const Ink ink = InkOf(plain, names->x(), text, pieces[i]);
        const double perPixel = InkOf(spaced, names->x(), text, pieces[i]).left - ink.left;
        const double from = i == 0 ? names->x() : Right(right[i - 1]);
        const double to = right[i]->x();
        if (perPixel <= 0) {
            if (ink.left < from || ink.right > to) a.fits = false;
            continue;
        }
        lowest = std::max(lowest, (from - ink.left) / perPixel);
        highest = std::min(highest, (to - ink.right) / perPixel);
        clear = std::min(clear, (to - 1 - ink.right) / perPixel);
    }
    if (lowest > highest) a.fits = false;
    a.namesSpacing = std::clamp(std::min(clear, highest), std::min(lowest, highest), highest);
    if (highest >= 1e9) a.namesSpacing = 0;
}

// The raised "2": smaller than the equation, and placed right after the v
// of "0.04 v", Label2's run of spaces widened where Label3 needs the room.
void PlaceSquare(const FormLabels& l, const QFont& font, double scale, Arrangement& a)
{
    const QLabel* equation = l.Label2;
    const QLabel* square = l.Label3;
    a.square = QFont(QString::fromUtf8("ＭＳ Ｐゴシック"));
    a.square.setPointSizeF(6.75 * scale);
    a.square.setWeight(QFont::Normal);
    const int equationPixels = Info(font, l).pixelSize();
    if (Info(a.square, l).pixelSize() >= equationPixels)
        a.square.setPixelSize(std::max(1, equationPixels * 4 / 5));
    const QRectF two = Metrics(a.square, l).tightBoundingRect(square->text());
    a.fits = a.fits && two.left() >= 0 && two.right() <= square->width();

    const QStringList pieces = Pieces(equation);
    const double space = Metrics(font, l).horizontalAdvance(QLatin1Char(' '));
    for (double spacing = 0; spacing <= 4 * space; spacing += 0.25) {
        const QFontMetricsF metrics = Metrics(Spaced(font, spacing), l);
        const Ink v = InkOf(metrics, equation->x(), equation->text(), pieces.first());
        const Ink rest = InkOf(metrics, equation->x(), equation->text(), pieces.last());
        a.squareSpacing = spacing;
        a.squareX = int(std::ceil(v.right));
        if (a.squareX + square->width() <= rest.left) return;
    }
    a.fits = false;
}

// Whether the label's text lies whole inside its rectangle, left of limit.
bool Whole(const FormLabels& l, const QLabel* label, const QFont& font, double limit)
{
    const QFontMetricsF metrics = Metrics(font, l);
    const Ink ink = InkOf(metrics, label->x(), label->text(), label->text());
    return metrics.height() <= label->height() && ink.right <= std::min(limit, Right(label));
}

// Whether the text lies whole inside the field, within its frame and margins.
bool FieldWhole(const FormLabels& l, const QWidget* field, const QString& text, const QFont& font)
{
    const QFontMetricsF metrics = Metrics(font, l);
    const double frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const double room = 2 * (frame + FieldMargin);
    return metrics.horizontalAdvance(text) <= field->width() - room &&
           metrics.height() <= field->height() - 2 * frame;
}

// Whether the button's caption lies whole inside its outline.
bool CaptionWhole(const FormLabels& l, const QPushButton* button, const QFont& font)
{
    const QRectF ink = Metrics(font, l).tightBoundingRect(button->text());
    return ink.width() <= button->width() - 2 * ButtonMargin &&
           ink.height() <= button->height() - 2 * ButtonMargin;
}

Arrangement Arrange(const FormLabels& l, const QFont& font, double scale)
{
    Arrangement a;
    PlaceNames(l, font, a);
    PlaceSquare(l, font, scale, a);
    const double width = ClientArea(scale).width();
    a.fits = a.fits && Whole(l, l.Label2, Spaced(font, a.squareSpacing), l.Label6->x()) &&
             Whole(l, l.Label4, font, l.Label5->x()) && Whole(l, l.Label5, font, width) &&
             Whole(l, l.Label6, font, width) && Whole(l, l.Label7, font, width);
    for (const QWidget* field : {l.A, l.B, l.C, l.D})
        a.fits = a.fits && FieldWhole(l, field, static_cast<const QLineEdit*>(field)->text(), font);
    for (const QWidget* button : {l.DCdep, l.Pulses, l.Graded, l.HyperP, l.Reset})
        a.fits = a.fits && CaptionWhole(l, static_cast<const QPushButton*>(button), font);
    return a;
}

}  // namespace

void FitWindowFont(const FormLabels& l, const QFont& platform)
{
    // A font given in pixels has no point size of its own.
    const double largest =
        platform.pointSizeF() > 0 ? platform.pointSizeF() : Info(platform, l).pointSizeF();
    const double smallest = std::min(largest, std::max(SmallestPoints, largest * SmallestShare));
    QFont font = platform;
    double scale = 1;
    LayOut(l.Form1, scale);
    Arrangement a;
    for (double points = largest;; points = std::max(points - PointStep, smallest)) {
        font.setPointSizeF(points);
        a = Arrange(l, font, scale);
        if (a.fits || points <= smallest) break;
    }
    if (!a.fits) {
        font.setPointSizeF(largest);
        while (!a.fits && scale < LargestScale) {
            scale += ScaleStep;
            LayOut(l.Form1, scale);
            a = Arrange(l, font, scale);
        }
    }
    l.Form1->setFont(font);
    l.Label1->setFont(Spaced(font, a.namesSpacing));
    l.Label2->setFont(Spaced(font, a.squareSpacing));
    l.Label3->setFont(a.square);
    l.Label3->move(a.squareX, l.Label3->y());
}

}  // namespace spiketrace
