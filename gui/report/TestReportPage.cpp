/*
 * Lays out the test report on a paged paint device and writes it as a PDF. PageWriter keeps a
 * vertical cursor in device units and converts millimetres at the device's resolution. paint works
 * top down: title, header fields in two columns, full-width fields, the chart drawn by
 * ChartAdapter and scaled from screen pixels, the regions table, the verdict, as many sub-graph
 * labels as fit, and a footer pinned near the bottom. writePdf paints into a PDF held in memory
 * and only then hands the bytes to ExportFile, so a drawing failure creates no file.
 */
#include "gui/report/TestReportPage.h"

#include "core/analysis/ExportFile.h"
#include "core/base/NumberedError.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/ChartState.h"
#include "gui/graphwindow/ChartAdapter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QScreen>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr long Red = 0x0000FF; // 0x00BBGGRR
constexpr long Black = 0;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Lays text out from the top of the page's printable area down, in device units.
class PageWriter {
public:
    PageWriter(QPainter& painter, const QRectF& area, double dpi)
        : painter_(painter), area_(area), dpi_(dpi), y_(area.top()) {}

    // Converts millimetres to device units: at 96 dpi, 25.4 mm is 96 units and 10 mm is about
    // 37.8.
    double mm(double v) const { return v * dpi_ / 25.4; }
    double y() const { return y_; }
    void skip(double millimetres) { y_ += mm(millimetres); }
    void moveTo(double yDevice) { y_ = yDevice; }
    const QRectF& area() const { return area_; }

    // Each call builds a complete new font, so bold and size never carry over from an earlier
    // call. lineHeight follows whichever font was set last.
    void font(double points, bool bold = false) {
        QFont f("DejaVu Sans");
        f.setStyleHint(QFont::SansSerif);
        f.setPointSizeF(points);
        f.setBold(bold);
        // No ligatures, so that text read back from the PDF is the text written ("ff", not
        // one ligature glyph): Latin text needs no shaping, and unshaped text has none.
        f.setStyleStrategy(QFont::PreferNoShaping);
        painter_.setFont(f);
    }
    double lineHeight() const { return QFontMetricsF(painter_.font()).height(); }

    // One line at x (mm from the left of the area) and the current height, not advancing.
    void textAt(double xMm, const QString& text, double widthMm = 0) {
        // A width of 0 means up to the right edge of the area. Text wider than its box is elided
        // at the right, so a long table cell never runs into the next column.
        const double width = widthMm > 0 ? mm(widthMm) : area_.right() - (area_.left() + mm(xMm));
        const QRectF box(area_.left() + mm(xMm), y_, width, lineHeight());
        const QString shown =
            QFontMetricsF(painter_.font()).elidedText(text, Qt::ElideRight, box.width());
        // The cursor does not move, so several textAt calls can share one row before the caller
        // moves down.
        painter_.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    void line(const QString& text) {
        textAt(0, text);
        y_ += lineHeight();
    }
    // Wrapped text over the whole width, at most maxLines lines.
    void paragraph(const QString& text, int maxLines) {
        // The clip cuts off any text beyond maxLines instead of letting it spill over what
        // follows.
        const double height = lineHeight() * maxLines;
        const QRectF box(area_.left(), y_, area_.width(), height);
        QRectF used;
        painter_.save();
        painter_.setClipRect(box);
        painter_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
        painter_.restore();
        // The cursor advances by the height actually used, at least one line even for empty text
        // and at most maxLines lines. With maxLines 3, text needing five lines advances three.
        y_ += std::min(height, std::max(used.height(), lineHeight()));
    }
    void rule() {
        painter_.save();
        // The pen is 0.2 mm wide, and the cursor ends 1.5 mm below the rule.
        painter_.setPen(QPen(Qt::gray, mm(0.2)));
        painter_.drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        painter_.restore();
        y_ += mm(1.5);
    }

private:
    QPainter& painter_;
    QRectF area_;
    double dpi_;
    double y_;
};

// The chart gets the report's fixed axis range. Each region line adds three annotations: a line
// start, a line end and its label.
ChartState pictureState(const TestReport& r) {
    ChartState s;
    s.mainTitle = r.setName;
    s.subTitle = r.graphTitle;
    s.xAxisTitle = "Time (" + r.timeUnit + ")";
    s.yAxisTitle = "Distance (" + r.distanceUnit + ")";
    s.hasRange = true;
    s.xmin = r.xmin;
    s.xmax = r.xmax;
    s.ymin = r.ymin;
    s.ymax = r.ymax;
    for (const TestReport::Line& l : r.regionLines) {
        s.annotations.push_back({AnnotationType::LineStartMedium, l.x1, l.y1, "", Red});
        s.annotations.push_back({AnnotationType::LineEnd, l.x2, l.y2, "", Red});
        // Below the middle of its line, which rises to the right.
        s.annotations.push_back({AnnotationType::Text, (l.x1 + l.x2) / 2,
                                 (l.y1 + l.y2) / 2 - (r.ymax - r.ymin) * 0.06, l.label, Black});
    }
    return s;
}

void drawPicture(QCPPainter& painter, const QRectF& box, const TestReport& r, double dpi) {
    ChartAdapter chart;
    // The chart measures its texts at the screen's resolution: it is laid out at the box's size
    // in screen pixels and scaled to the page.
    const double screenDpi = TestReportPage::screenDpi();
    // For example, a box 700 device units wide at 300 dpi with a 96 dpi screen lays the widget out
    // 224 pixels wide. The scale of 300/96 then brings it back to 700.
    const int w = static_cast<int>(std::lround(box.width() * screenDpi / dpi));
    const int h = static_cast<int>(std::lround(box.height() * screenDpi / dpi));
    chart.widget()->resize(w, h);
    chart.setSeries(r.x, r.y, r.n);
    chart.setState(pictureState(r));
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(dpi / screenDpi, dpi / screenDpi);
    // pmNoCaching keeps the plot from drawing through cached pixmaps, which would put bitmaps into
    // the page.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    // The chart draws at w by h screen pixels, and the painter's transform maps that onto the box.
    chart.widget()->toPainter(&painter, w, h);
    painter.restore();
}

} // namespace

namespace TestReportPage {

double screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, 96 dpi is assumed.
    return screen ? screen->logicalDotsPerInchY() : 96;
}

bool paint(QPagedPaintDevice& device, const TestReport& r) {
    QCPPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    const double dpi = device.logicalDpiX();
    const QPageLayout layout = device.pageLayout();
    // The painter's origin is the printable area's top left corner.
    const QRect paintRect = layout.paintRectPixels(static_cast<int>(dpi));
    PageWriter page(painter, QRectF(0, 0, paintRect.width(), paintRect.height()), dpi);

    page.font(15, true);
    page.line("Test Report: " + q(r.setName));
    page.skip(1);
    page.font(8.5);
    // Short header figures in two columns of label and value; the calibration figures, the
    // warnings and the comment take the whole width.
    std::vector<TestReport::Field> pairs, wide;
    // Only the labels "Calibration" and "Warning" go full width. The comment is added to them only
    // when it is not empty.
    for (const TestReport::Field& f : r.header) {
        (f.label == "Calibration" || f.label == "Warning" ? wide : pairs).push_back(f);
    }
    if (!r.comment.empty()) {
        wide.push_back({"Comment", r.comment});
    }
    // half rounds up, so the left column takes the odd field. With 5 fields, fields 0 to 2 fill
    // rows 0 to 2 on the left, and fields 3 and 4 fill rows 0 and 1 on the right.
    const std::size_t half = (pairs.size() + 1) / 2;
    const double rowTop = page.y();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const bool right = i >= half;
        // The right column starts at 92 mm. Labels get 42 mm. A left value gets 49 mm, ending at
        // 91 mm, and a right value runs to the edge.
        const double col = right ? 92 : 0;
        page.moveTo(rowTop + page.lineHeight() * static_cast<double>(right ? i - half : i));
        page.font(8.5, true);
        page.textAt(col, q(pairs[i].label), 42);
        page.font(8.5);
        page.textAt(col + 42, q(pairs[i].value), right ? 0 : 49);
    }
    // The cursor continues below the left column, which is never shorter than the right.
    page.moveTo(rowTop + page.lineHeight() * static_cast<double>(half));
    for (const TestReport::Field& f : wide) {
        page.font(8.5, true);
        page.textAt(0, q(f.label), 42);
        // A second writer whose area starts 42 mm in and at the current height. Its zero height
        // does not matter, because paragraph uses only the width. Comment and Warning get up to 3
        // lines, other wide fields 2, and the page resumes where that writer stopped.
        PageWriter indented(
            painter, QRectF(page.mm(42), page.y(), page.area().width() - page.mm(42), 0), dpi);
        indented.font(8.5);
        indented.paragraph(q(f.value), f.label == "Comment" || f.label == "Warning" ? 3 : 2);
        page.moveTo(indented.y());
    }
    page.skip(1.5);
    page.rule();

    // The picture.
    const QRectF pictureBox(0, page.y(), page.area().width(), page.mm(118));
    drawPicture(painter, pictureBox, r, dpi);
    page.moveTo(pictureBox.bottom());
    page.skip(3);

    // The regions table.
    page.font(11, true);
    page.line("VOD regions");
    page.skip(0.5);
    // Column starts are in millimetres. Each cell's width is the gap to the next column minus 1
    // mm, and the last column runs to the edge; for example, Start at 10 mm gets 23 mm.
    const double columns[] = {0, 10, 34, 58, 80, 122, 144};
    const QString titles[] = {"Nr",
                              q("Start (" + r.timeUnit + ")"),
                              q("End (" + r.timeUnit + ")"),
                              q("Length (" + r.distanceUnit + ")"),
                              q("VOD \u00b1 95 % CI (" + r.vodUnit + ")"),
                              QString::fromUtf8("R\u00b2"),
                              "Trend"};
    page.font(8.5, true);
    for (int c = 0; c < 7; ++c) {
        page.textAt(columns[c], titles[c], c < 6 ? columns[c + 1] - columns[c] - 1 : 0);
    }
    page.moveTo(page.y() + page.lineHeight());
    page.font(8.5);
    // The column titles stay even when no region was found, with one line saying so underneath.
    if (r.regions.empty()) {
        page.line("No VOD region was found.");
    }
    for (const TestReport::RegionRow& row : r.regions) {
        const std::string cells[] = {row.number,    row.start, row.end,       row.length,
                                     row.vodWithCi, row.r2,    row.steadiness};
        for (int c = 0; c < 7; ++c) {
            page.textAt(columns[c], q(cells[c]), c < 6 ? columns[c + 1] - columns[c] - 1 : 0);
        }
        page.moveTo(page.y() + page.lineHeight());
    }
    page.skip(1.5);
    page.font(9.5, true);
    page.textAt(0, "Verdict:", 20);
    // An empty verdict is printed as "none".
    page.textAt(20, q(r.verdict.empty() ? std::string("none") : r.verdict));
    page.moveTo(page.y() + page.lineHeight());
    if (!r.verdictReason.empty()) {
        page.font(8.5);
        page.paragraph(q(r.verdictReason), 2);
    }
    page.skip(2);
    page.rule();

    // The sub-graphs' VOD labels, as many as the page holds.
    page.font(11, true);
    page.line("VOD labels on the sub-graphs");
    page.skip(0.5);
    page.font(8.5);
    // footerTop leaves one line, measured in the 8.5 pt font, plus 2 mm above the bottom of the
    // area.
    const double footerTop = page.area().bottom() - page.lineHeight() - page.mm(2);
    if (r.subGraphLabels.empty()) {
        page.line("None.");
    }
    for (std::size_t i = 0; i < r.subGraphLabels.size(); ++i) {
        // The loop stops when a label and the "more" line would not both fit above the footer, and
        // it names the labels left. With 12 labels and room for 9, it prints 9 and then "... and 3
        // more".
        if (page.y() + 2 * page.lineHeight() > footerTop) {
            page.line(QString("... and %1 more").arg(r.subGraphLabels.size() - i));
            break;
        }
        const TestReport::SubGraphLabel& l = r.subGraphLabels[i];
        page.textAt(0, QString("Graph %1").arg(l.graphNr), 18);
        page.textAt(18, q(l.title), 70);
        page.textAt(90, q(l.label));
        page.moveTo(page.y() + page.lineHeight());
    }

    // The footer is placed at footerTop whatever height the sections above took.
    page.moveTo(footerTop);
    page.rule();
    page.font(7.5);
    page.line(q(r.footer));
    // The result of end() is the result of paint. For the PDF writer, this is the call that
    // finishes the document into the buffer.
    return painter.end();
}

bool writePdf(const std::string& path, const TestReport& r, std::string& error) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // The PDF uses the screen resolution, rounded to an integer, so chart texts keep their
        // proportion. For example, 96 dpi.
        pdf.setResolution(static_cast<int>(std::lround(screenDpi())));
        pdf.setTitle(q("Test Report: " + r.setName));
        pdf.setCreator("QN2Analyze");
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
        // A drawing failure returns before ExportFile is made, so nothing is written at the
        // target.
        if (!paint(pdf, r)) {
            error = "cannot draw the report";
            return false;
        }
    }
    // A temporary file beside the target, renamed over it once complete: a link in the
    // target's place is replaced, never written through.
    try {
        ExportFile file(path);
        file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        file.commit();
    } catch (const NumberedError& e) {
        error = e.description();
        return false;
    }
    return true;
}

} // namespace TestReportPage
