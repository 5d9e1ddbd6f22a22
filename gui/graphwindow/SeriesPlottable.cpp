/*
 * Draws and hit-tests a series whose x and y vectors live outside the plottable: setSeries keeps
 * pointers to them, and only indices 1 to last() are used. draw finds the visible span by binary
 * search on x, so x must rise over those indices. It then joins every point, or with more than
 * four points per pixel column reduces each column to its first, lowest, highest and last point.
 * Points that valid() rejects break the line. selectTest, getKeyRange and getValueRange answer
 * QCustomPlot's selection and rescaling queries with the same indices.
 */
#include "gui/graphwindow/SeriesPlottable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// An axis's coordinate to pixel as one multiply and add where its scale is linear, which a
// million-point draw notices.
class ToPixel {
public:
    // The pixel of the range's lower end and the pixels per unit are computed once. For a
    // logarithmic or zero-size range, perUnit_ stays 0, every call goes to coordToPixel, and
    // rising() and scales() are false. For a range of 0 to 10 across pixels 100 to 600, at_ = 100
    // and perUnit_ = 50, so v = 4 maps to 300.
    explicit ToPixel(const QCPAxis& axis) : axis_(axis) {
        const QCPRange r = axis.range();
        linear_ = axis.scaleType() == QCPAxis::stLinear && r.size() > 0;
        if (linear_) {
            lower_ = r.lower;
            at_ = axis.coordToPixel(r.lower);
            perUnit_ = (axis.coordToPixel(r.upper) - at_) / r.size();
        }
    }
    double operator()(double v) const {
        return linear_ ? at_ + (v - lower_) * perUnit_ : axis_.coordToPixel(v);
    }
    bool linear() const { return linear_; }
    bool rising() const { return perUnit_ > 0; }
    bool scales() const { return perUnit_ != 0; }
    // The coordinate at a pixel of a linear axis.
    double coordAt(double pixel) const { return lower_ + (pixel - at_) / perUnit_; }

private:
    const QCPAxis& axis_;
    bool linear_ = false;
    double lower_ = 0, at_ = 0, perUnit_ = 0;
};

} // namespace

SeriesPlottable::SeriesPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis) {}

void SeriesPlottable::setSeries(const std::vector<double>& x, const std::vector<double>& y,
                                long n) {
    x_ = &x;
    y_ = &y;
    // n is clamped to the last index both vectors hold: with 1001 x values, 1000 y values and n =
    // 5000 it becomes 999; with empty vectors, max(0, -1) gives 0.
    n_ = std::max(0L, std::min(n, static_cast<long>(std::min(x.size(), y.size())) - 1));
}

long SeriesPlottable::last() const {
    if (!x_ || !y_) {
        return 0;
    }
    // Clamped again against the vectors' current sizes, so a vector that shrank after setSeries is
    // not read past its end.
    return std::max(0L, std::min(n_, static_cast<long>(std::min(x_->size(), y_->size())) - 1));
}

double SeriesPlottable::valueAt(long i) const {
    if (i < 1 || i > last() || !valid(i)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return (*y_)[static_cast<std::size_t>(i)];
}

// With x[1..5] = 10, 20, 30, 40, 50 and keys 25 to 35, lower_bound lands on index 3 and first
// becomes 2, while upper_bound gives 4, so the points at 20, 30 and 40 are used.
void SeriesPlottable::indicesBetween(double fromKey, double toKey, long& first,
                                     long& lastIndex) const {
    const long n = last();
    const double* x = x_->data();
    if (fromKey > toKey) {
        std::swap(fromKey, toKey);
    }
    // One point beyond each end, so that lines leaving the view are drawn to the edge.
    first = std::lower_bound(x + 1, x + n + 1, fromKey) - x - 1;
    lastIndex = std::upper_bound(x + 1, x + n + 1, toKey) - x;
    first = std::max(1L, first);
    lastIndex = std::min(n, lastIndex);
}

void SeriesPlottable::draw(QCPPainter* painter) {
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    const long n = last();
    if (!keyAxis || !valueAxis || n < 1) {
        return;
    }
    long first = 0, lastIndex = 0;
    indicesBetween(keyAxis->range().lower, keyAxis->range().upper, first, lastIndex);
    if (first > lastIndex) {
        return;
    }
    const double* x = x_->data();
    const double* y = y_->data();
    const ToPixel keyPixel(*keyAxis), valuePixel(*valueAxis);
    const double width = std::abs(keyAxis->coordToPixel(keyAxis->range().upper) -
                                  keyAxis->coordToPixel(keyAxis->range().lower));
    // Sampling starts above four points per pixel column: a million points across 800 pixels
    // exceed the threshold of 3200.
    const bool sample = static_cast<double>(lastIndex - first + 1) > 4 * std::max(1.0, width);

    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    QVector<QPointF> line;
    // A lone point is drawn as a dot, so one valid point between invalid ones still shows.
    const auto flush = [&] {
        if (line.size() > 1) {
            painter->drawPolyline(line.constData(), static_cast<int>(line.size()));
        } else if (line.size() == 1) {
            painter->drawPoint(line.front());
        }
        line.clear();
    };
    // The pixel column being gathered: its first, lowest, highest and last point, drawn where
    // they lie, so that the column draws as all its points would. On a linear axis a point's
    // column is told by its time against the column's edge, without its pixel.
    const bool byEdge = keyPixel.linear() && keyPixel.scales();
    bool open = false;
    double column = 0, edge = 0, low = 0, high = 0;
    long firstAt = 0, lowAt = 0, highAt = 0, lastAt = 0;
    const auto pixelOf = [&](long i) { return QPointF(keyPixel(x[i]), valuePixel(y[i])); };
    const auto closeColumn = [&] {
        if (!open) {
            return;
        }
        // Low and high are added in the order they occurred, so the polyline visits them as the
        // data did.
        const bool lowFirst = lowAt <= highAt;
        long previous = 0;
        for (const long i :
             {firstAt, lowFirst ? lowAt : highAt, lowFirst ? highAt : lowAt, lastAt}) {
            // Repeated indices are skipped, so a column of one point adds one vertex; previous
            // starts at 0, which draw never reaches since first is at least 1.
            if (i != previous) {
                line.append(pixelOf(i));
            }
            previous = i;
        }
        open = false;
    };
    const auto inColumn = [&](long i) {
        if (byEdge) {
            // Rising, 50 pixels per unit from pixel 100: x = 4.01 lies at pixel 300.5, so column
            // 300 and edge = coordAt(301) = 4.02, and x = 4.019 still joins without a pixel
            // computation.
            return keyPixel.rising() ? x[i] < edge : x[i] <= edge;
        }
        return std::floor(keyPixel(x[i])) == column;
    };
    for (long i = first; i <= lastIndex; ++i) {
        // An invalid point ends the column and the polyline, leaving a gap in the drawing.
        if (!valid(i)) {
            closeColumn();
            flush();
            continue;
        }
        if (!sample) {
            line.append(pixelOf(i));
            continue;
        }
        const double v = y[i];
        if (open && inColumn(i)) {
            if (v < low) {
                low = v;
                lowAt = i;
            }
            if (v > high) {
                high = v;
                highAt = i;
            }
            lastAt = i;
            continue;
        }
        closeColumn();
        open = true;
        column = std::floor(keyPixel(x[i]));
        if (byEdge) {
            // Rising: the column ends where the next begins; falling: at its own left edge.
            edge = keyPixel.coordAt(keyPixel.rising() ? column + 1 : column);
        }
        low = high = v;
        firstAt = lowAt = highAt = lastAt = i;
    }
    closeColumn();
    flush();

    if (!scatter_.isNone()) {
        applyScattersAntialiasingHint(painter);
        scatter_.applyTo(painter, mPen);
        // previous starts far outside any viewport, so the first valid point is always drawn.
        QPointF previous(-1e9, -1e9);
        for (long i = first; i <= lastIndex; ++i) {
            if (!valid(i)) {
                continue;
            }
            const QPointF p = pixelOf(i);
            // Points closer than a pixel would draw the same circle again.
            if (std::abs(p.x() - previous.x()) < 1 && std::abs(p.y() - previous.y()) < 1) {
                continue;
            }
            scatter_.drawShape(painter, p);
            previous = p;
        }
    }
}

void SeriesPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

double SeriesPlottable::selectTest(const QPointF& pos, bool onlySelectable,
                                   QVariant* details) const {
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    // -1 means no hit: not selectable, no axes, no points, or the position is outside the axis
    // rect.
    if ((onlySelectable && mSelectable == QCP::stNone) || !keyAxis || !valueAxis || last() < 1 ||
        !keyAxis->axisRect()->rect().contains(pos.toPoint())) {
        return -1;
    }
    const double tolerance = mParentPlot->selectionTolerance();
    long first = 0, lastIndex = 0;
    // Only points within the tolerance to each side, plus one beyond each end, are measured, so
    // the segments crossing the tolerance band are included.
    indicesBetween(keyAxis->pixelToCoord(pos.x() - tolerance),
                   keyAxis->pixelToCoord(pos.x() + tolerance), first, lastIndex);
    const double* x = x_->data();
    const double* y = y_->data();
    double bestPoint = std::numeric_limits<double>::infinity();
    double bestLine = bestPoint;
    long nearest = 0;
    QPointF previous;
    bool hasPrevious = false;
    for (long i = first; i <= lastIndex; ++i) {
        if (!valid(i)) {
            hasPrevious = false;
            continue;
        }
        const QPointF p(keyAxis->coordToPixel(x[i]), valueAxis->coordToPixel(y[i]));
        const double d = QCPVector2D(p - pos).lengthSquared();
        if (d < bestPoint) {
            bestPoint = d;
            nearest = i;
        }
        if (hasPrevious) {
            bestLine = std::min(bestLine, QCPVector2D(pos).distanceSquaredToLine(previous, p));
        }
        previous = p;
        hasPrevious = true;
    }
    // nearest stays 0 when every point in the span is invalid.
    if (nearest == 0) {
        return -1;
    }
    if (details) {
        // The 1-based index nearest becomes the zero-based range [nearest - 1, nearest), which
        // holds that one point.
        details->setValue(QCPDataSelection(
            QCPDataRange(static_cast<int>(nearest - 1), static_cast<int>(nearest))));
    }
    // Distances are compared squared, and the root is taken once, of the smaller of the nearest
    // point and the nearest segment.
    return std::sqrt(std::min(bestPoint, bestLine));
}

namespace {

// A value of zero is only in sdBoth, since the other domains compare strictly.
bool inDomain(double v, QCP::SignDomain domain) {
    return domain == QCP::sdBoth || (domain == QCP::sdPositive && v > 0) ||
           (domain == QCP::sdNegative && v < 0);
}

void extend(QCPRange& range, bool& found, double v) {
    // The first value starts a range of zero width.
    range = found ? QCPRange(std::min(range.lower, v), std::max(range.upper, v)) : QCPRange(v, v);
    found = true;
}

} // namespace

QCPRange SeriesPlottable::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    foundRange = false;
    QCPRange range;
    for (long i = 1; i <= last(); ++i) {
        const double k = (*x_)[static_cast<std::size_t>(i)];
        if (!valid(i) || !inDomain(k, inSignDomain)) {
            continue;
        }
        extend(range, foundRange, k);
    }
    return range;
}

QCPRange SeriesPlottable::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                        const QCPRange& inKeyRange) const {
    foundRange = false;
    QCPRange range;
    // A key range equal to a default QCPRange is treated as no key restriction.
    const bool anyKey = inKeyRange == QCPRange();
    for (long i = 1; i <= last(); ++i) {
        const double v = (*y_)[static_cast<std::size_t>(i)];
        if (!valid(i) || !inDomain(v, inSignDomain) ||
            (!anyKey && !inKeyRange.contains((*x_)[static_cast<std::size_t>(i)]))) {
            continue;
        }
        extend(range, foundRange, v);
    }
    return range;
}
