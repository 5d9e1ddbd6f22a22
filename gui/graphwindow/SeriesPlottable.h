#pragma once

#include "core/graph/Graph.h"

#include <qcustomplot.h>

#include <cmath>
#include <vector>

// The graph's series drawn straight from the graph's own arrays (1-based, index 0 unused), so
// that the points are held once. A removed point (the removal marker, or a value that is no
// number) leaves a gap in the line. Where more points fall on a pixel column than can be told
// apart, the column is drawn as its first, lowest, highest and last point.
class SeriesPlottable : public QCPAbstractPlottable {
public:
    SeriesPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Points 1..n of x and y, times rising. The arrays are read whenever the chart is drawn or
    // clicked: they must stay until the next setSeries or the chart's end; a shorter array than n
    // says is read only as far as it goes.
    void setSeries(const std::vector<double>& x, const std::vector<double>& y, long n);
    long pointCount() const { return n_; }
    // Value of point i (1-based) as drawn: no number where the point is removed.
    double valueAt(long i) const;

    void setScatterStyle(const QCPScatterStyle& style) { scatter_ = style; }

    // The nearest point within the selection tolerance, as a data range of its 0-based index.
    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange,
                         QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    long last() const; // the last point the arrays hold
    bool valid(long i) const {
        const double v = (*y_)[static_cast<std::size_t>(i)];
        return v != Graph::RemovedMarker && std::isfinite(v) &&
               std::isfinite((*x_)[static_cast<std::size_t>(i)]);
    }
    // Points first..last (1-based, inclusive) whose times may show between the two keys.
    void indicesBetween(double fromKey, double toKey, long& first, long& last) const;

    const std::vector<double>* x_ = nullptr;
    const std::vector<double>* y_ = nullptr;
    long n_ = 0;
    QCPScatterStyle scatter_;
};
