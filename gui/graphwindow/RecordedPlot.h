#pragma once

#include <qcustomplot.h>

// A QCustomPlot whose layers are recorded as drawing commands instead of being drawn into
// pixmaps of the chart's size. The pixels are then held once, in the window's backing store: a
// chart costs the kilobytes of its commands instead of megabytes per buffer, and a paint replays
// the commands, which the adaptive sampling keeps to a few per pixel column.
class RecordedPlot : public QCustomPlot {
public:
    explicit RecordedPlot(QWidget* parent = nullptr);

private:
    // Puts recording buffers where the replot will look for its paint buffers.
    void provideBuffers();
};
