/*
 * Gives graph-window tests a screen that records instead of drawing, and wires the real
 * GraphWindowLogic to it. FakeGraphWindow builds the recorded view first and hands it to the
 * logic. The view points back at the window, so unload asks the logic's queryClose.
 * LogicGraphShell hands out such windows and keeps a pointer to each, so a test can inspect a
 * screen after the program created it.
 */
#pragma once

#include "core/graphwindow/GraphWindowLogic.h"
#include "core/graphwindow/GraphWindowView.h"

#include "tests/support/RecordingGraphShell.h"

#include <functional>
#include <string>
#include <vector>

// The screen of a graph window, recorded: what it was asked to draw and do. Closing passes
// through the window's queryClose, as the Qt window's close event does.
struct FakeGraphView : GraphWindowView {
    void setSeries(const std::vector<double>&, const std::vector<double>&, long n) override {
        seriesCount = n;
        ++seriesUploads;
    }
    void showChartState(const ChartState& state) override { shownState = state; }
    void redraw() override { ++redraws; }
    void setDragZoom(bool allowed) override {
        dragZoom = allowed;
        // The hook runs after the flag is stored, so it sees the new value.
        if (onDragZoom) {
            onDragZoom();
        }
    }
    void setPointHotSpots(bool on, bool markPoints) override {
        hotSpots = on;
        marks = markPoints;
    }
    bool saveImage(ImageKind kind, const std::string& path, int width, int height) override {
        saved.push_back({kind, path, width, height});
        return saveResult;
    }
    bool copyImage(ImageKind kind, int width, int height) override {
        // A copy has no path, so path is left empty in the record.
        copied.push_back({kind, {}, width, height});
        return copyResult;
    }
    bool print() override {
        ++prints;
        return printResult;
    }
    void setPrintPreview(int mode) override { preview = mode; }
    void setWindowCaption(const std::string& text) override { caption = text; }
    void setFileInfo(const std::string& text) override { info = text; }
    void setStatusBox(bool visible, const std::string& text) override {
        statusVisible = visible;
        // Hiding leaves the list alone; only shown texts are appended, in order.
        if (visible) {
            statusTexts.push_back(text);
        }
    }
    void showSubGraphMenus(bool visible) override { subGraphMenus = visible; }
    void showVodMenus(bool visible) override { vodMenus = visible; }
    void showWindow() override { shown = true; }
    void minimize() override { isMinimized = true; }
    bool minimized() const override { return isMinimized; }
    void restoreNormal() override { isMinimized = false; }
    void takeFocus() override { ++focusCalls; }
    void unload() override {
        // closed is set only when a window is attached and its queryClose agrees; a refused close
        // or no window leaves it false.
        if (window && window->queryClose()) {
            closed = true;
        }
    }

    struct Picture {
        ImageKind kind;
        std::string path;
        int width, height;
    };
    GraphWindowLogic* window = nullptr;
    long seriesCount = 0;
    int seriesUploads = 0;
    ChartState shownState;
    int redraws = 0;
    bool dragZoom = false, hotSpots = false, marks = false;
    std::vector<Picture> saved, copied;
    // What saveImage, copyImage and print report back; set one false to drive the refusal paths.
    bool saveResult = true, copyResult = true, printResult = true;
    int prints = 0;
    int preview = 0;
    std::string caption, info;
    bool statusVisible = false;
    std::vector<std::string> statusTexts;
    bool subGraphMenus = false, vodMenus = false, shown = false, isMinimized = false;
    bool closed = false;
    int focusCalls = 0;
    std::function<void()> onDragZoom;
};

// Held as the first base so the view is constructed before GraphWindowLogic, which receives a
// reference to it, since bases are built in declaration order.
struct FakeViewHolder {
    FakeGraphView view;
};

// A graph window with the real window logic in front of a recorded screen.
class FakeGraphWindow : private FakeViewHolder, public GraphWindowLogic {
public:
    FakeGraphWindow() : GraphWindowLogic(FakeViewHolder::view) {
        // Lets unload route to this window's queryClose.
        FakeViewHolder::view.window = this;
    }
    FakeGraphView& screen() { return FakeViewHolder::view; }
};

// The program's windows recorded as RecordingGraphShell does, with FakeGraphWindows as the
// graph windows.
class LogicGraphShell : public RecordingGraphShell {
public:
    std::unique_ptr<GraphWindowInterface> createGraphWindow() override {
        auto w = std::make_unique<FakeGraphWindow>();
        // The returned unique_ptr owns the window; the stored pointer is valid only while whoever
        // took the window keeps it alive.
        windows.push_back(w.get());
        return w;
    }
    std::vector<FakeGraphWindow*> windows;
};
