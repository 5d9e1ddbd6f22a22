#include "core/registry/DataSetRegistry.h"

#include "core/dataset/DataSet.h"
#include "core/dataset/DataSetHost.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/GraphShell.h"
#include "core/registry/HeadlessGraphWindow.h"
#include "core/registry/PointPicking.h"

#include <exception>
#include <vector>

namespace {

class HeadlessShell final : public GraphShell {
public:
    std::unique_ptr<GraphWindowInterface> createGraphWindow() override {
        return std::make_unique<HeadlessGraphWindow>();
    }
    void showToolPalette(bool) override {}
    void pressTool(const std::string&) override {}
    void arrangeIcons() override {}
    void showIntroBox() override {}
    void showOpenSetDialog() override {}
    void openPointsBox() override {}
    void closePointsBox() override {}
    void openAxisDialog(double, double, double, double) override {}
    void closeAxisDialog() override {}
    void clearPickedPoints() override {}
    void setPickedPointsGraph(long, long) override {}
};

struct Registry {
    std::vector<std::unique_ptr<DataSet>> dataSets{1}; // index 0 unused
    long count = 0;
    long curDataSet = 0;
    long curGraph = 0;
    bool guard = false;
    std::string plotFileToLoad;
    bool axisDialogOpen = false;
    bool pointsBoxOpen = false;
    // Outlives the data set that failed: the slot is emptied at once.
    std::string openingFailure;
    // Activating one graph window makes its graph current, which may activate another.
    int activationDepth = 0;
};

HeadlessShell headless;
GraphShell* shell = &headless;
Registry reg;

// The data sets reach the registry and the program's windows through this.
class RegistryHost final : public DataSetHost {
public:
    std::unique_ptr<GraphWindowInterface> createGraphWindow() override {
        return shell->createGraphWindow();
    }
    void setPlotFileToLoad(const std::string& plotFile) override {
        DataSetRegistry::setPlotFileToLoad(plotFile);
    }
    void setCurGraph(long dataSetNr, long graphNr) override {
        DataSetRegistry::setCurGraph(dataSetNr, graphNr);
    }
    void focusCurGraph() override { DataSetRegistry::focusCurGraph(); }
    void arrangeIcons() override { shell->arrangeIcons(); }
    void showToolPalette(bool visible) override { shell->showToolPalette(visible); }
    void showIntroBox() override { shell->showIntroBox(); }
    void closePointsBoxIfOpen() override { DataSetRegistry::closePointsBoxIfOpen(); }
    void exitGraphsToIntro() override { DataSetRegistry::exitGraphsToIntro(); }
    void exitGraphsToOpenSet() override { DataSetRegistry::exitGraphsToOpenSet(); }
};

RegistryHost registryHost;

} // namespace

namespace DataSetRegistry {

void setGraphShell(GraphShell* s) {
    shell = s ? s : &headless;
}

GraphShell& graphShell() {
    return *shell;
}

bool openDataSet(const std::string& setFile, bool silent, bool series) {
    const long n = reg.count + 1;
    if (static_cast<long>(reg.dataSets.size()) <= n) {
        reg.dataSets.resize(static_cast<std::size_t>(n) + 1);
    }
    PointPicking::clearPickedPoints();
    shell->clearPickedPoints();
    reg.openingFailure.clear();
    try {
        reg.dataSets[static_cast<std::size_t>(n)] = std::make_unique<DataSet>(registryHost);
        reg.dataSets[static_cast<std::size_t>(n)]->setSeriesAtOpening(series);
        if (reg.dataSets[static_cast<std::size_t>(n)]->open(setFile, n, silent)) {
            reg.count = n;
            return true;
        }
        reg.openingFailure = reg.dataSets[static_cast<std::size_t>(n)]->openingFailure();
    } catch (const std::exception&) {
        // Reported by the data set; an unexpected error also leaves the slot empty.
    }
    reg.dataSets[static_cast<std::size_t>(n)].reset();
    return false;
}

const std::string& lastOpeningFailure() {
    return reg.openingFailure;
}

bool enterActivation() {
    if (reg.activationDepth >= 3) {
        return false;
    }
    ++reg.activationDepth;
    return true;
}

void activationDone() {
    reg.activationDepth = 0;
}

int activationDepth() {
    return reg.activationDepth;
}

void closeAllDataSets() {
    for (long i = 1; i <= reg.count && i < static_cast<long>(reg.dataSets.size()); ++i) {
        auto& ds = reg.dataSets[static_cast<std::size_t>(i)];
        if (ds) {
            std::unique_ptr<DataSet> closing = std::move(ds);
            closing->closeAll();
        }
    }
    shell->showToolPalette(false);
    reg.count = 0;
    reg.curDataSet = 0;
    reg.curGraph = 0;
}

void exitGraphsToIntro() {
    closeAllDataSets();
    shell->showIntroBox();
}

void exitGraphsToOpenSet() {
    closeAllDataSets();
    shell->showOpenSetDialog();
}

bool dataSetsOpen() {
    return reg.count > 0;
}

long dataSetCount() {
    return reg.count;
}

DataSet* dataSet(long dataSetNr) {
    if (dataSetNr < 1 || dataSetNr >= static_cast<long>(reg.dataSets.size())) {
        return nullptr;
    }
    return reg.dataSets[static_cast<std::size_t>(dataSetNr)].get();
}

DataSet* curDataSet() {
    return dataSet(reg.curDataSet);
}

void setCurGraph(long dataSetNr, long graphNr) {
    reg.curDataSet = dataSetNr;
    reg.curGraph = graphNr;
    shell->showToolPalette(true);
    PointPicking::setCurGraph(graphNr, dataSetNr);
    shell->setPickedPointsGraph(dataSetNr, graphNr);
}

long curDataSetNr() {
    return reg.curDataSet;
}

long curGraphNr() {
    return reg.curGraph;
}

void sendCurGraphMsg(long code) {
    if (reg.guard) {
        return;
    }
    reg.guard = true;
    try {
        if (DataSet* ds = curDataSet()) {
            ds->sendGraphMsg(reg.curGraph, code);
        }
    } catch (const std::exception&) {
        reg.guard = false;
        throw;
    }
    reg.guard = false;
}

void focusCurGraph() {
    if (DataSet* ds = curDataSet()) {
        ds->sendGraphMsg(reg.curGraph, GraphMsg::TakeFocus);
    }
}

double curGraphValue(long code) {
    DataSet* ds = curDataSet();
    return ds ? ds->getGraphValue(reg.curGraph, code) : 0.0;
}

std::string curGraphString(long code) {
    DataSet* ds = curDataSet();
    return ds ? ds->getGraphString(reg.curGraph, code) : std::string();
}

void setCurGraphString(long code, const std::string& text) {
    if (DataSet* ds = curDataSet()) {
        ds->setCurGraphStr(reg.curGraph, code, text);
    }
}

void setCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    if (DataSet* ds = curDataSet()) {
        ds->setNewAxisLimits(reg.curGraph, xmin, ymin, xmax, ymax);
    }
}

void saveCurGraphAs(const std::string& title, int type) {
    if (DataSet* ds = curDataSet()) {
        ds->saveGraphAs(reg.curGraph, title, type);
    }
}

void sendCurGraphEdit(const GraphEdit& edit) {
    DataSet* ds = curDataSet();
    if (!ds || reg.curGraph < 0) {
        return;
    }
    if (Graph* g = ds->graph(reg.curGraph)) {
        g->processEdit(edit);
    }
}

void sendCurGraphEditTitle(const TitleEdit& edit) {
    DataSet* ds = curDataSet();
    if (!ds || reg.curGraph < 0) {
        return;
    }
    if (Graph* g = ds->graph(reg.curGraph)) {
        g->processEditTitle(edit);
    }
}

void openGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                         long xpos, long ypos) {
    shell->openGraphEditDialog(kind, annotNr, text, colour, code, xpos, ypos);
}

void openTitleEditDialog(int kind, const std::string& text, bool bold, bool italic, bool underline,
                         long xpos, long ypos) {
    shell->openTitleEditDialog(kind, text, bold, italic, underline, xpos, ypos);
}

void openAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    reg.axisDialogOpen = true;
    shell->openAxisDialog(xmin, ymin, xmax, ymax);
}

void closeAxisDialog() {
    if (reg.axisDialogOpen) {
        reg.axisDialogOpen = false;
        shell->closeAxisDialog();
    }
}

bool axisDialogOpen() {
    return reg.axisDialogOpen;
}

void axisDialogClosed() {
    reg.axisDialogOpen = false;
}

void openPointsBoxForGraph() {
    reg.pointsBoxOpen = true;
    shell->openPointsBox();
}

void closePointsBoxIfOpen() {
    if (reg.pointsBoxOpen) {
        reg.pointsBoxOpen = false;
        shell->closePointsBox();
    }
}

bool pointsBoxOpen() {
    return reg.pointsBoxOpen;
}

void pointsBoxClosed() {
    reg.pointsBoxOpen = false;
}

void resetGraphToolbar() {
    shell->pressTool("NormalMouse");
    sendCurGraphMsg(GraphMsg::TakeFocus);
}

void setToolbarZoom() {
    shell->pressTool("ZoomGraph");
}

void setToolbarDataCursor() {
    shell->pressTool("ShowDataValue");
}

void setPlotFileToLoad(const std::string& name) {
    reg.plotFileToLoad = name;
}

const std::string& plotFileToLoad() {
    return reg.plotFileToLoad;
}

bool lineTypeFromThicknessCode(int code, int& type) {
    switch (code) {
    case LineThickness::Thin:
        type = AnnotationType::LineStartThin;
        return true;
    case LineThickness::Medium:
        type = AnnotationType::LineStartMedium;
        return true;
    case LineThickness::Thick:
        type = AnnotationType::LineStartThick;
        return true;
    default:
        return false;
    }
}

bool thicknessCodeFromLineType(int type, int& code) {
    switch (type) {
    case AnnotationType::LineStartThin:
        code = LineThickness::Thin;
        return true;
    case AnnotationType::LineStartMedium:
        code = LineThickness::Medium;
        return true;
    case AnnotationType::LineStartThick:
        code = LineThickness::Thick;
        return true;
    default:
        return false;
    }
}

} // namespace DataSetRegistry
