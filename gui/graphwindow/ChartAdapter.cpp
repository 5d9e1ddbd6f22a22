/*
 * Wraps a QCustomPlot that holds one data series, a main title and an optional subtitle, plus
 * items drawn from the annotation list. setState rebuilds the titles, axes, range and items from a
 * ChartState, and itemIndex_ maps each item back to its position in the annotation list. Mouse
 * handlers turn presses, drags and releases into signals: zoom rectangles, pans, plain clicks with
 * the nearest point, axis title clicks, annotation presses, double-clicks and text drags. The
 * flags dragZoom_, hotSpots_ and textDragging_ decide, through updateInteractions, which of these
 * the plot allows. The rest renders the chart to files, to the clipboard or to a printer.
 */
#include "gui/graphwindow/ChartAdapter.h"
#include "gui/graphwindow/RecordedPlot.h"
#include "gui/graphwindow/SeriesPlottable.h"

#include "core/graph/GraphCodes.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineF>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QToolTip>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Reads the long as 0x00BBGGRR: the low byte is red, the next is green, the third is blue; for
// example, 0x0000FF gives pure red and 0xFF0000 gives pure blue.
QColor colourOf(long value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QFont titleFont(const QFont& base, int pointSize, bool bold, bool italic, bool underline) {
    QFont f = base;
    f.setPointSize(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

double lineWidthOf(int type) {
    switch (type) {
    case AnnotationType::LineStartThin:
        return 1.0;
    case AnnotationType::LineStartThick:
        return 3.0;
    default:
        return 2.0;
    }
}

} // namespace

ChartAdapter::ChartAdapter(QWidget* parent)
    : QObject(parent), plot_(new RecordedPlot(parent)),
      graph_(new SeriesPlottable(plot_->xAxis, plot_->yAxis)),
      mainTitle_(
          new QCPTextElement(plot_, QString(), titleFont(plot_->font(), 12, false, false, false))),
      subTitle_(
          new QCPTextElement(plot_, QString(), titleFont(plot_->font(), 10, false, false, false))) {
    // Row 0 above the axis rect holds the main title; the subtitle row is added only when setState
    // gets a non-empty subtitle.
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, mainTitle_);
    plot_->setBackground(Qt::white);
    graph_->setPen(QPen(QColor(0, 0, 160), 1));
    plot_->setNoAntialiasingOnDrag(true);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    // The selection rectangle stays off until setDragZoom enables it; its pen and brush are set
    // now for later use.
    plot_->setSelectionRectMode(QCP::srmNone);
    QPen rectPen(QColor(60, 60, 60));
    rectPen.setStyle(Qt::DashLine);
    plot_->selectionRect()->setPen(rectPen);
    plot_->selectionRect()->setBrush(QColor(120, 120, 200, 40));
    updateInteractions();

    connect(plot_->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QMouseEvent*) {
                // A rectangle accepted while drag zoom is off is ignored.
                if (!dragZoom_) {
                    return;
                }
                const QRect r = rect.normalized();
                GraphView::Range dragged;
                dragged.xmin = plot_->xAxis->pixelToCoord(r.left());
                dragged.xmax = plot_->xAxis->pixelToCoord(r.right());
                // Pixel y grows downward, so the rectangle's bottom gives ymin; the swaps below
                // still give min no greater than max on reversed axes.
                dragged.ymin = plot_->yAxis->pixelToCoord(r.bottom());
                dragged.ymax = plot_->yAxis->pixelToCoord(r.top());
                if (dragged.xmin > dragged.xmax) {
                    std::swap(dragged.xmin, dragged.xmax);
                }
                if (dragged.ymin > dragged.ymax) {
                    std::swap(dragged.ymin, dragged.ymax);
                }
                emit zoomRectangle(dragged);
            });
    connect(plot_, &QCustomPlot::mousePress, this, &ChartAdapter::onMousePress);
    connect(plot_, &QCustomPlot::mouseRelease, this, &ChartAdapter::onMouseRelease);
    connect(plot_, &QCustomPlot::mouseMove, this, &ChartAdapter::onMouseMove);
    // Tracking makes mouseMove fire with no button held, which the VOD tooltips need.
    plot_->setMouseTracking(true);
    connect(plot_, &QCustomPlot::axisDoubleClick, this,
            [this](QCPAxis*, QCPAxis::SelectablePart part, QMouseEvent*) {
                // A click on an axis title edits the title; the rest of an axis its limits.
                if (part != QCPAxis::spAxisLabel) {
                    emit axisDoubleClicked();
                }
            });
    connect(plot_, &QCustomPlot::itemDoubleClick, this, &ChartAdapter::onItemDoubleClick);
    connect(mainTitle_, &QCPTextElement::doubleClicked, this,
            [this](QMouseEvent* event) { emit titleDoubleClicked(true, event->pos()); });
    connect(subTitle_, &QCPTextElement::doubleClicked, this,
            [this](QMouseEvent* event) { emit titleDoubleClicked(false, event->pos()); });
}

ChartAdapter::~ChartAdapter() {
    // A chart without a parent window (pictures made without a screen) is the adapter's own.
    if (!plot_->parentWidget()) {
        delete plot_;
    }
}

void ChartAdapter::setSeries(const std::vector<double>& x, const std::vector<double>& y, long n) {
    graph_->setSeries(x, y, n);
}

long ChartAdapter::pointCount() const {
    return graph_->pointCount();
}

double ChartAdapter::valueAt(long i) const {
    return graph_->valueAt(i);
}

void ChartAdapter::setState(const ChartState& s) {
    mainTitle_->setText(QString::fromStdString(s.mainTitle));
    mainTitle_->setFont(titleFont(plot_->font(), 12, s.mainBold, s.mainItalic, s.mainUnderline));
    subTitle_->setText(QString::fromStdString(s.subTitle));
    subTitle_->setFont(titleFont(plot_->font(), 10, s.subBold, s.subItalic, s.subUnderline));
    // An empty subtitle takes no room.
    const bool wantSubTitle = !s.subTitle.empty();
    // The row is inserted or taken away only when the subtitle's presence changes, so repeated
    // calls never stack rows; simplify removes the row that take has emptied.
    if (wantSubTitle != subTitleShown_) {
        if (wantSubTitle) {
            plot_->plotLayout()->insertRow(1);
            plot_->plotLayout()->addElement(1, 0, subTitle_);
        } else {
            plot_->plotLayout()->take(subTitle_);
            plot_->plotLayout()->simplify();
        }
        subTitleShown_ = wantSubTitle;
    }
    plot_->xAxis->setLabel(QString::fromStdString(s.xAxisTitle));
    plot_->xAxis->setLabelColor(colourOf(s.xAxisTitleColour));
    plot_->yAxis->setLabel(QString::fromStdString(s.yAxisTitle));
    plot_->yAxis->setLabelColor(colourOf(s.yAxisTitleColour));
    // Without a range, the axes keep whatever range they had.
    if (s.hasRange) {
        plot_->xAxis->setRange(s.xmin, s.xmax);
        plot_->yAxis->setRange(s.ymin, s.ymax);
    }

    // Items are rebuilt from scratch on each call, and itemIndex_ is cleared with them so no stale
    // items remain in it.
    plot_->clearItems();
    itemIndex_.clear();
    if (s.showAnnotations) {
        const auto& list = s.annotations;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ChartAnnotation& a = list[i];
            const QColor colour = colourOf(a.colour);
            // A text that is empty or a single space draws nothing.
            if (a.type == AnnotationType::Text && !a.text.empty() && a.text != " ") {
                auto* text = new QCPItemText(plot_);
                text->position->setType(QCPItemPosition::ptPlotCoords);
                text->position->setCoords(a.x, a.y);
                text->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
                text->setText(QString::fromStdString(a.text).remove('\r'));
                text->setColor(colour);
                text->setPadding(QMargins(4, 0, 0, 2));
                if (!a.tip.empty()) {
                    // The tip is kept as a dynamic property, which tipAt and tipsText read back.
                    text->setProperty("tip", QString::fromStdString(a.tip).remove('\r'));
                }
                itemIndex_.insert(text, static_cast<long>(i));
            } else if ((a.type == AnnotationType::LineStartThin ||
                        a.type == AnnotationType::LineStartMedium ||
                        a.type == AnnotationType::LineStartThick) &&
                       i + 1 < list.size() && list[i + 1].type == AnnotationType::LineEnd) {
                // A line start draws only when the next entry is a LineEnd; the pair becomes one
                // line indexed by its start, and the LineEnd itself matches no branch. For
                // example, [LineStartThin, LineEnd] gives one 1-pixel line at index 0.
                auto* line = new QCPItemLine(plot_);
                line->start->setCoords(a.x, a.y);
                line->end->setCoords(list[i + 1].x, list[i + 1].y);
                line->setPen(QPen(colour, lineWidthOf(a.type)));
                itemIndex_.insert(line, static_cast<long>(i));
            } else if (a.type == AnnotationType::ArrowHead && i > 0) {
                // The arrow's tail is the previous entry and its head this entry's point; it is
                // indexed by the head entry.
                auto* arrow = new QCPItemLine(plot_);
                arrow->start->setCoords(list[i - 1].x, list[i - 1].y);
                arrow->end->setCoords(a.x, a.y);
                arrow->setPen(QPen(colour, 1.5));
                arrow->setHead(QCPLineEnding::esSpikeArrow);
                itemIndex_.insert(arrow, static_cast<long>(i));
            }
        }
    }
    // A queued replot merges several changes into one redraw, whereas redraw refreshes at once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartAdapter::redraw() {
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

GraphView::Range ChartAdapter::range() const {
    return {plot_->xAxis->range().lower, plot_->xAxis->range().upper, plot_->yAxis->range().lower,
            plot_->yAxis->range().upper};
}

void ChartAdapter::setDragZoom(bool allowed) {
    dragZoom_ = allowed;
    updateInteractions();
}

void ChartAdapter::setPointHotSpots(bool on, bool markPoints) {
    hotSpots_ = on;
    graph_->setScatterStyle(on && markPoints ? QCPScatterStyle(QCPScatterStyle::ssCircle, 4)
                                             : QCPScatterStyle(QCPScatterStyle::ssNone));
    updateInteractions();
}

void ChartAdapter::updateInteractions() {
    plot_->setSelectionRectMode(dragZoom_ ? QCP::srmCustom : QCP::srmNone);
    // Panning by dragging is allowed only when no zoom rectangle, point picking or text drag is
    // using the left button.
    plot_->setInteraction(QCP::iRangeDrag, !dragZoom_ && !hotSpots_ && !textDragging_);
    // The cursor is set only for a chart shown in a window.
    if (plot_->parentWidget()) {
        plot_->setCursor(dragZoom_ ? Qt::CrossCursor
                                   : (hotSpots_ ? Qt::PointingHandCursor : Qt::ArrowCursor));
    }
}

void ChartAdapter::onMousePress(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressPos_ = event->pos();
    // The press position and range are kept so that the release can tell a pan from a click.
    pressRange_ = range();
    if (pressed_ && !dragZoom_) {
        // Only text annotations react to a press, and not while drag zoom is on.
        const long index = textAnnotationAt(event->pos());
        if (index >= 0) {
            emit annotationPressed(index);
        }
    }
}

long ChartAdapter::textAnnotationAt(const QPoint& pos) const {
    for (auto it = itemIndex_.constBegin(); it != itemIndex_.constEnd(); ++it) {
        auto* text = qobject_cast<QCPItemText*>(it.key());
        if (!text) {
            continue;
        }
        // Inside the text's box, or within the chart's click tolerance of it.
        const double distance = text->selectTest(pos, false);
        if (distance >= 0 && distance <= plot_->selectionTolerance()) {
            return it.value();
        }
    }
    return -1;
}

void ChartAdapter::setTextDragging(bool on) {
    textDragging_ = on;
    updateInteractions();
}

void ChartAdapter::onMouseMove(QMouseEvent* event) {
    // During a text drag, each move with the left button held reports data coordinates, and
    // tooltips are skipped.
    if (textDragging_ && (event->buttons() & Qt::LeftButton)) {
        emit textDragged(plot_->xAxis->pixelToCoord(event->pos().x()),
                         plot_->yAxis->pixelToCoord(event->pos().y()));
        return;
    }
    // A VOD label's statistics while the pointer rests on it.
    const QString tip = tipAt(event->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), tip, plot_);
    }
}

void ChartAdapter::onItemDoubleClick(QCPAbstractItem* item, QMouseEvent* event) {
    const auto it = itemIndex_.constFind(item);
    if (it == itemIndex_.constEnd()) {
        return;
    }
    long index = it.value();
    // A line is indexed by its start; when the pointer is nearer the end, index + 1 addresses the
    // LineEnd entry. Arrows have a head style, so they keep their head's index.
    if (auto* line = qobject_cast<QCPItemLine*>(item);
        line && line->head().style() == QCPLineEnding::esNone) {
        // A line: the end nearer the pointer.
        const QPointF p = event->pos();
        const QPointF a = line->start->pixelPosition();
        const QPointF b = line->end->pixelPosition();
        if (QLineF(p, b).length() < QLineF(p, a).length()) {
            ++index;
        }
    }
    emit annotationDoubleClicked(index, event->pos());
}

void ChartAdapter::onMouseRelease(QMouseEvent* event) {
    // Releases that do not end a left press are ignored.
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    // Ending a text drag also restores the interactions the drag turned off.
    if (textDragging_) {
        setTextDragging(false);
        emit textDragEnded();
        return;
    }
    // A drag zoom has already been reported through the selection rectangle.
    if (dragZoom_) {
        return;
    }
    const GraphView::Range now = range();
    // Any change of range since the press means the plot was panned.
    const bool moved = now.xmin != pressRange_.xmin || now.xmax != pressRange_.xmax ||
                       now.ymin != pressRange_.ymin || now.ymax != pressRange_.ymax;
    if (moved) {
        emit panned(now);
        return;
    }
    // A pointer that moved more than 4 pixels (Manhattan distance) without panning is not taken as
    // a click.
    if ((event->pos() - pressPos_).manhattanLength() > 4) {
        return;
    }
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        QVariant part;
        // A click on an axis label goes to the title handler rather than to the plot.
        if (axis->selectTest(event->pos(), false, &part) >= 0 &&
            part.value<QCPAxis::SelectablePart>() == QCPAxis::spAxisLabel) {
            emit axisTitleClicked(axis == plot_->xAxis, event->pos());
            return;
        }
    }
    long index = -1;
    // With hot spots on, the nearest data point within the click tolerance gives the index;
    // otherwise the index stays -1.
    if (hotSpots_) {
        QVariant details;
        const double distance = graph_->selectTest(event->pos(), false, &details);
        if (distance >= 0 && distance <= plot_->selectionTolerance()) {
            const QCPDataSelection sel = details.value<QCPDataSelection>();
            if (!sel.isEmpty()) {
                index = sel.dataRange().begin();
            }
        }
    }
    emit clicked(plot_->xAxis->pixelToCoord(event->pos().x()),
                 plot_->yAxis->pixelToCoord(event->pos().y()), index);
}

// Matches the extension case-insensitively; an unknown extension leaves format unchanged and
// returns false.
bool ChartAdapter::formatOfPath(const std::string& path, Format& format) {
    const QString p = QString::fromStdString(path).toLower();
    if (p.endsWith(".png")) {
        format = Format::Png;
    } else if (p.endsWith(".jpg") || p.endsWith(".jpeg")) {
        format = Format::Jpeg;
    } else if (p.endsWith(".bmp")) {
        format = Format::Bmp;
    } else if (p.endsWith(".svg")) {
        format = Format::Svg;
    } else if (p.endsWith(".pdf")) {
        format = Format::Pdf;
    } else {
        return false;
    }
    return true;
}

void ChartAdapter::renderSvg(const QString& path, int width, int height, QByteArray* bytes) {
    // The picture sizes of the vector exports are large device units; the chart is drawn at a
    // readable scale in the same proportions.
    const int longest = std::max(width, height);
    // Scales the longest side down to 1600 with integer arithmetic; for example, 3200 × 2400
    // becomes 1600 × 1200.
    if (longest > 1600) {
        width = width * 1600 / longest;
        height = height * 1600 / longest;
    }
    QSvgGenerator svg;
    QBuffer buffer(bytes);
    // With a byte array the SVG goes to memory; otherwise it is written to path.
    if (bytes) {
        buffer.open(QIODevice::WriteOnly);
        svg.setOutputDevice(&buffer);
    } else {
        svg.setFileName(path);
    }
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(mainTitle_->text());
    QCPPainter painter;
    // If the painter cannot start, nothing is written; callers check the file or the byte array
    // instead.
    if (!painter.begin(&svg)) {
        return;
    }
    plot_->toPainter(&painter, width, height);
    painter.end();
}

bool ChartAdapter::save(const std::string& path, Format format, int width, int height) {
    // A size of zero or less means the widget's current size.
    if (width <= 0 || height <= 0) {
        width = plot_->width();
        height = plot_->height();
    }
    const QString file = QString::fromStdString(path);
    switch (format) {
    case Format::Png:
        return plot_->savePng(file, width, height);
    case Format::Jpeg:
        return plot_->saveJpg(file, width, height, 1.0, 90);
    case Format::Bmp:
        return plot_->saveBmp(file, width, height);
    case Format::Pdf:
        return plot_->savePdf(file, width, height);
    case Format::Svg: {
        renderSvg(file, width, height, nullptr);
        // renderSvg reports no result, so success is judged by a non-empty output file.
        QFileInfo info(file);
        return info.exists() && info.size() > 0;
    }
    }
    return false;
}

QImage ChartAdapter::image(int width, int height) {
    if (width <= 0 || height <= 0) {
        width = plot_->width();
        height = plot_->height();
    }
    return plot_->toPixmap(width, height).toImage();
}

bool ChartAdapter::copyToClipboard(Format format, int width, int height) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return false;
    }
    // The clipboard takes ownership of mime in setMimeData; on the failure paths before that it is
    // deleted here.
    auto* mime = new QMimeData;
    if (format == Format::Svg) {
        QByteArray svg;
        renderSvg(QString(), width, height, &svg);
        if (svg.isEmpty()) {
            delete mime;
            return false;
        }
        mime->setData("image/svg+xml", svg);
    } else {
        const QImage img = image(width, height);
        if (img.isNull()) {
            delete mime;
            return false;
        }
        mime->setImageData(img);
        // The VOD statistics go along as plain text, next to the image.
        const QString tips = tipsText();
        if (!tips.isEmpty()) {
            mime->setText(tips);
        }
        // For JPEG an encoded copy is added as image/jpeg alongside the raw image data.
        if (format == Format::Jpeg) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "JPG", 90);
            mime->setData("image/jpeg", jpeg);
        }
    }
    clipboard->setMimeData(mime);
    return true;
}

QString ChartAdapter::tipAt(const QPoint& pixel) const {
    for (int i = 0; i < plot_->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(plot_->item(i));
        if (!text) {
            continue;
        }
        const QString tip = text->property("tip").toString();
        // Inside the text box counts as just under the chart's selection tolerance.
        const double distance = tip.isEmpty() ? -1 : text->selectTest(pixel, false);
        if (distance >= 0 && distance < plot_->selectionTolerance()) {
            return tip;
        }
    }
    return {};
}

QString ChartAdapter::tipsText() const {
    QStringList parts;
    for (int i = 0; i < plot_->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(plot_->item(i));
        if (text && !text->property("tip").toString().isEmpty()) {
            // Each tip becomes "caption: tip", and the entries are separated by a blank line.
            parts << text->text() + ": " + text->property("tip").toString();
        }
    }
    return parts.join("\n\n");
}

bool ChartAdapter::printTo(QPrinter& printer) {
    QCPPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // Drawn at its size on screen, scaled to the page width, so that fonts keep their
    // proportions.
    const int w = std::max(plot_->width(), 400);
    // The height follows the page's proportions and is then capped at 0.8 × w; for example, w =
    // 800 on a 4800 × 6800 page gives h = 1133, capped to 640, drawn at a scale of 6.
    const int h = static_cast<int>(std::lround(w * page.height() / std::max(page.width(), 1.0)));
    const double scale = page.width() / w;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    plot_->toPainter(&painter, w, std::min(h, static_cast<int>(w * 0.8)));
    painter.end();
    return true;
}

bool ChartAdapter::print(QWidget* dialogParent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, dialogParent);
    dialog.setWindowTitle("Print Graph");
    // A cancelled print dialog counts as success; only a painter that fails to start gives false.
    if (dialog.exec() != QDialog::Accepted) {
        return true;
    }
    return printTo(printer);
}
