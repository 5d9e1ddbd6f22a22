#pragma once

#include "core/registry/ChartState.h"

#include <string>
#include <vector>

// What the graph window's logic needs of its screen: the chart (through the chart adapter)
// and the window around it. The Qt graph window implements it; tests fake it.
class GraphWindowView {
public:
    enum class ImageKind { Jpeg, Bitmap, Vector };

    virtual ~GraphWindowView() = default;

    // The chart. Series are 1-based (index 0 unused); -9999.19 is drawn as a gap. The chart may
    // draw from the arrays themselves: they must stay until the next setSeries.
    virtual void setSeries(const std::vector<double>& x, const std::vector<double>& y, long n) = 0;
    // Titles with their styles, annotations and the current range; drawn at the next redraw or
    // when the window next paints.
    virtual void showChartState(const ChartState& state) = 0;
    virtual void redraw() = 0;
    // While allowed, a dragged rectangle zooms; otherwise dragging pans.
    virtual void setDragZoom(bool allowed) = 0;
    // Clicks on data points are reported; markPoints also draws each point.
    virtual void setPointHotSpots(bool on, bool markPoints) = 0;
    // width or height 0: the chart's size on screen.
    virtual bool saveImage(ImageKind kind, const std::string& path, int width, int height) = 0;
    virtual bool copyImage(ImageKind kind, int width, int height) = 0;
    // Asks for a printer (or a PDF file) and prints the chart; false when it fails.
    virtual bool print() = 0;
    // 0 off, 1 landscape, 2 portrait.
    virtual void setPrintPreview(int preview) = 0;

    // The window.
    virtual void setWindowCaption(const std::string& caption) = 0;
    virtual void setFileInfo(const std::string& info) = 0;
    virtual void setStatusBox(bool visible, const std::string& text) = 0;
    virtual void showSubGraphMenus(bool visible) = 0;
    virtual void showVodMenus(bool visible) = 0;
    virtual void showWindow() = 0;
    virtual void minimize() = 0;
    virtual bool minimized() const = 0;
    virtual void restoreNormal() = 0;
    virtual void takeFocus() = 0;
    // Closes the window; the close passes through the logic's queryClose.
    virtual void unload() = 0;
};
