#pragma once

#include "core/dataset/DataSetHost.h"
#include "core/graph/GraphEdit.h"
#include "core/registry/HeadlessShell.h"
#include "core/registry/PickedPointStore.h"

#include <memory>
#include <string>
#include <vector>

class DataSet;
class Graph;

// The data sets open in one program or test, the current graph, the tool windows' state, the
// picked points and the program's windows around the graphs (GraphShell). It is the DataSetHost
// of the data sets it opens. A program's main or a test owns one and installs it with
// ScopedRegistry; until then the process's own serves (DataSetRegistry reads the one in force,
// and its functions of the same names say what these do).
class Registry final : public DataSetHost {
public:
    // shell: the program's windows (not owned; must outlive the registry's data sets); nullptr
    // for the headless ones.
    explicit Registry(GraphShell* shell = nullptr);
    // Destroys the data sets as they are, without their closing steps (closeAllDataSets first
    // where those matter).
    ~Registry() override;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The registry in force: the one installed last, else the process's own.
    static Registry& current();

    // nullptr restores the headless shell.
    void setGraphShell(GraphShell* shell);
    GraphShell& graphShell() { return *shell_; }
    PickedPointStore& pickedPoints() { return pickedPoints_; }

    bool openDataSet(const std::string& setFile, bool silent, bool series);
    const std::string& lastOpeningFailure() const { return openingFailure_; }
    void closeAllDataSets();
    void exitGraphsToIntro() override;
    void exitGraphsToOpenSet() override;
    long dataSetCount() const { return count_; }
    DataSet* dataSet(long dataSetNr);
    DataSet* curDataSet() { return dataSet(curDataSet_); }

    void setCurGraph(long dataSetNr, long graphNr) override;
    long curDataSetNr() const { return curDataSet_; }
    long curGraphNr() const { return curGraph_; }
    void sendCurGraphMsg(long code);
    void focusCurGraph() override;
    double curGraphValue(long code);
    std::string curGraphString(long code);
    void setCurGraphString(long code, const std::string& text);
    void setCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax);
    void saveCurGraphAs(const std::string& title, int type);
    void sendCurGraphEdit(const GraphEdit& edit);
    void sendCurGraphEditTitle(const TitleEdit& edit);

    void openAxisDialog(double xmin, double ymin, double xmax, double ymax);
    void closeAxisDialog();
    bool axisDialogOpen() const { return axisDialogOpen_; }
    void axisDialogClosed() { axisDialogOpen_ = false; }
    void openPointsBoxForGraph();
    void closePointsBoxIfOpen() override;
    bool pointsBoxOpen() const { return pointsBoxOpen_; }
    void pointsBoxClosed() { pointsBoxOpen_ = false; }

    bool enterActivation();
    void activationDone() { activationDepth_ = 0; }
    int activationDepth() const { return activationDepth_; }

    void setPlotFileToLoad(const std::string& name) override { plotFileToLoad_ = name; }
    const std::string& plotFileToLoad() const { return plotFileToLoad_; }

    std::unique_ptr<GraphWindowInterface> createGraphWindow() override;
    void arrangeIcons() override;
    void showToolPalette(bool visible) override;
    void showIntroBox() override;

private:
    // The current graph's object, or nullptr when there is none.
    Graph* curGraphObject();

    // Read by the headless shell's windows when they load.
    std::string plotFileToLoad_;
    HeadlessShell headless_{plotFileToLoad_};
    GraphShell* shell_;
    PickedPointStore pickedPoints_;
    long count_ = 0;
    long curDataSet_ = 0;
    long curGraph_ = 0;
    // A graph message is being delivered.
    bool delivering_ = false;
    bool axisDialogOpen_ = false;
    bool pointsBoxOpen_ = false;
    // Outlives the data set that failed: the slot is emptied at once.
    std::string openingFailure_;
    // Activating one graph window makes its graph current, which may activate another.
    int activationDepth_ = 0;
    // Last, so that the data sets go first and find the rest whole.
    std::vector<std::unique_ptr<DataSet>> dataSets_; // index 0 unused
};

// Installs a registry for its lifetime, then restores the one it replaced. Nest them: the last
// made goes first.
class ScopedRegistry {
public:
    explicit ScopedRegistry(Registry& registry);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    Registry* previous_;
};
