#pragma once

#include "core/registry/GraphShell.h"
#include "core/registry/HeadlessGraphWindow.h"
#include "core/registry/Registry.h"

#include <functional>
#include <string>
#include <vector>

// A graph window that records every call it receives, in order ("setData", "processMsg 45"...).
class RecordingGraphWindow : public HeadlessGraphWindow {
public:
    // plotFileToLoad: as HeadlessGraphWindow's.
    RecordingGraphWindow(std::vector<std::string>& log, const std::string& plotFileToLoad);

    void initGraph(Graph* graph, long dataSetNr, long graphNr) override;
    void load() override;
    void setCaption(const std::string& caption) override;
    void setCurRootCaption(const std::string& caption) override;
    void setData(const std::vector<double>& x, const std::vector<double>& y, long n, double xmin,
                 double xmax, double ymin, double ymax) override;
    void reSetData(const std::vector<double>& x, const std::vector<double>& y, long n,
                   bool refresh) override;
    void resetAxisLimits(double xmin, double ymin, double xmax, double ymax) override;
    void processMsg(long code) override;
    void exitClose() override;

    // Runs inside processMsg, to test what happens when a window acts during a message.
    std::function<void(long)> onMessage;
    std::vector<long> messages;
    double setDataYmin = 0, setDataYmax = 0;

private:
    std::vector<std::string>& log_;
};

// The program's windows, recorded: every call lands in log() ("showToolPalette 1", ...), and
// graph windows are RecordingGraphWindows that log there too. Installs a registry of its own
// over itself for its lifetime, and closes its data sets when it goes.
class RecordingGraphShell : public GraphShell {
public:
    RecordingGraphShell();
    ~RecordingGraphShell() override;

    std::unique_ptr<GraphWindowInterface> createGraphWindow() override;
    void showToolPalette(bool visible) override;
    void pressTool(const std::string& toolKey) override;
    void arrangeIcons() override;
    void showIntroBox() override;
    void showOpenSetDialog() override;
    void openPointsBox() override;
    void closePointsBox() override;
    void openAxisDialog(double xmin, double ymin, double xmax, double ymax) override;
    void closeAxisDialog() override;
    void clearPickedPoints() override;
    void setPickedPointsGraph(long dataSetNr, long graphNr) override;
    void showClickedPoint() override;
    void openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                             long xpos, long ypos) override;
    void openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic,
                             bool underline, long xpos, long ypos) override;
    // Runs inside openGraphEditDialog, as the person's answer in the modal dialog.
    std::function<void(int kind, long annotNr)> onEditDialog;

    const std::vector<std::string>& log() const { return log_; }
    bool logged(const std::string& entry) const;
    // Windows in creation order (owned by their graph objects; valid while those live).
    const std::vector<RecordingGraphWindow*>& windows() const { return windows_; }

private:
    std::vector<std::string> log_;
    std::vector<RecordingGraphWindow*> windows_;
    Registry registry_{this};
    ScopedRegistry installed_{registry_};
};
