#include "gui/graphwindow/RecordedPlot.h"

#include <QPicture>

#include <list>

namespace {

// One picture per layer drawn into the buffer, replayed in order.
class PictureBuffer final : public QCPAbstractPaintBuffer {
public:
    PictureBuffer(const QSize& size, double ratio) : QCPAbstractPaintBuffer(size, ratio) {}

    QCPPainter* startPainting() override {
        pictures_.emplace_back();
        return new QCPPainter(&pictures_.back());
    }

    void draw(QCPPainter* painter) const override {
        if (!painter || !painter->isActive()) {
            return;
        }
        for (const QPicture& picture : pictures_) {
            painter->drawPicture(0, 0, picture);
        }
    }

    void clear(const QColor& color) override {
        pictures_.clear();
        if (color.alpha() > 0) {
            QCPPainter painter(&pictures_.emplace_back());
            painter.fillRect(QRect(QPoint(0, 0), mSize), color);
        }
    }

protected:
    void reallocateBuffer() override { pictures_.clear(); }

private:
    std::list<QPicture> pictures_; // stable while a painter records into one
};

} // namespace

RecordedPlot::RecordedPlot(QWidget* parent) : QCustomPlot(parent) {
    // A cached label is a pixmap, which a recording stores as a compressed image and unpacks at
    // each paint; a label drawn as text is recorded as text.
    setPlottingHint(QCP::phCacheLabels, false);
    // Before each replot sets its buffers up, so that it finds enough of ours and makes none.
    connect(this, &QCustomPlot::beforeReplot, this, [this] { provideBuffers(); });
    provideBuffers();
}

void RecordedPlot::provideBuffers() {
    // A buffer for the first group of layers, and up to two for each buffered layer (its own and
    // one for the layers after it).
    int needed = 1;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer(i)->mode() == QCPLayer::lmBuffered) {
            needed += 2;
        }
    }
    for (auto& buffer : mPaintBuffers) {
        if (!dynamic_cast<PictureBuffer*>(buffer.data())) {
            buffer.reset(new PictureBuffer(viewport().size(), bufferDevicePixelRatio()));
        }
    }
    while (mPaintBuffers.size() < needed) {
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
            new PictureBuffer(viewport().size(), bufferDevicePixelRatio())));
    }
}
