#pragma once

#include "core/registry/ChartState.h"
#include "core/graph/GraphView.h"

#include <QHash>
#include <QObject>
#include <QPoint>

#include <string>
#include <vector>

class QCPAbstractItem;
class QCPTextElement;
class SeriesPlottable;
class QCustomPlot;
class QImage;
class QMouseEvent;
class QPrinter;
class QWidget;

// The one place where our series, titles and annotations meet QCustomPlot: what the graph
// window needs of a chart. The null value -9999.19 is drawn as a gap; annotations follow the
// chart state's list (text 0, arrow head 37 after its tail text, line starts 38/43/44 followed
// by their end 45). A dragged rectangle in zoom mode, a drag in normal mode, clicks and axis
// double clicks are reported as signals in data units; the chart never changes its range on
// its own except while being dragged.
class ChartAdapter : public QObject {
    Q_OBJECT
public:
    enum class Format { Png, Jpeg, Bmp, Svg, Pdf };

    explicit ChartAdapter(QWidget* parent = nullptr);
    ~ChartAdapter() override;
    ChartAdapter(const ChartAdapter&) = delete;
    ChartAdapter& operator=(const ChartAdapter&) = delete;

    QCustomPlot* widget() const { return plot_; }

    // 1-based series (index 0 unused) of n points; times ascending. The chart draws from the
    // arrays themselves: they must stay until the next setSeries or the chart's end.
    void setSeries(const std::vector<double>& x, const std::vector<double>& y, long n);
    long pointCount() const;
    // Value of point i (1-based) as drawn: no number where the point is removed.
    double valueAt(long i) const;
    // Titles and their styles, axis titles and colours, annotations and the range (when the
    // state has one). Drawn with the next redraw, or when the event loop next runs.
    void setState(const ChartState& state);
    void redraw();
    GraphView::Range range() const;
    void setDragZoom(bool allowed);
    void setPointHotSpots(bool on, bool markPoints);

    // The chart at width x height pixels (0: its size on screen). Vector pictures keep the
    // proportions of the size asked for at a readable scale.
    bool save(const std::string& path, Format format, int width, int height);
    // The format of a file name's extension (.png .jpg .jpeg .bmp .svg .pdf); false otherwise.
    static bool formatOfPath(const std::string& path, Format& format);
    QImage image(int width, int height);
    // The picture, and beside it as text the tips of the annotations shown (the statistics of
    // the VOD labels), so that a paste into text keeps the numbers.
    bool copyToClipboard(Format format, int width, int height);
    // The tip of the text annotation at a pixel of the chart (within the selection tolerance), or
    // "".
    QString tipAt(const QPoint& pixel) const;
    // Every tip shown, each after its label: "label: tip", one per paragraph.
    QString tipsText() const;
    // Asks for a printer (printing to a PDF file needs none) and prints; false on failure, true
    // when printed or cancelled.
    bool print(QWidget* dialogParent);
    // Page orientation of printing (landscape unless a portrait preview asked otherwise).
    void setLandscape(bool landscape) { landscape_ = landscape; }
    bool printTo(QPrinter& printer);
    // The text annotation drawn at a pixel position of the chart, or -1.
    long textAnnotationAt(const QPoint& pos) const;
    // While a text is dragged the chart does not pan; ends with the button's release.
    void setTextDragging(bool on);

signals:
    void zoomRectangle(GraphView::Range dragged);
    void panned(GraphView::Range shown);
    // pointIndex0: the 0-based data point hit while hot spots are on, else -1.
    void clicked(double x, double y, long pointIndex0);
    void axisDoubleClicked();
    // Pixel positions are the chart's own. An annotation double-clicked: its index in the
    // chart state's list (a line's start or end, whichever is nearer; an arrow's head).
    void annotationDoubleClicked(long index, QPoint pos);
    void titleDoubleClicked(bool mainTitle, QPoint pos);
    void axisTitleClicked(bool xAxis, QPoint pos);
    // A left press on a text annotation, before the chart acts on the press.
    void annotationPressed(long index);
    void textDragged(double x, double y);
    void textDragEnded();

private:
    void onMousePress(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);
    void onMouseMove(QMouseEvent* event);
    void onItemDoubleClick(QCPAbstractItem* item, QMouseEvent* event);
    void updateInteractions();
    void renderSvg(const QString& path, int width, int height, QByteArray* bytes);

    QCustomPlot* plot_;
    SeriesPlottable* graph_;
    QCPTextElement* mainTitle_;
    QCPTextElement* subTitle_;
    bool dragZoom_ = false;
    bool hotSpots_ = false;
    QPoint pressPos_;
    GraphView::Range pressRange_;
    bool pressed_ = false;
    bool landscape_ = true;
    bool subTitleShown_ = false;
    bool textDragging_ = false;
    // Drawn items to their annotation's index (a line: its start).
    QHash<QCPAbstractItem*, long> itemIndex_;
};
