#include "core/registry/DataSetRegistry.h"

#include "core/dataset/DataSetHost.h"
#include "core/dataset/DataSet.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/GraphShell.h"
#include "core/registry/HeadlessGraphWindow.h"
#include "core/registry/PointPicking.h"
#include "core/graph/Graph.h"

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
        DataSetRegistry::SetPlotFileToLoad(plotFile);
    }
    void setCurGraph(long dataSetNr, long graphNr) override {
        DataSetRegistry::SetCurGraph(dataSetNr, graphNr);
    }
    void focusCurGraph() override { DataSetRegistry::FocusCurGraph(); }
    void arrangeIcons() override { shell->arrangeIcons(); }
    void showToolPalette(bool visible) override { shell->showToolPalette(visible); }
    void showIntroBox() override { shell->showIntroBox(); }
    void closePointsBoxIfOpen() override { DataSetRegistry::ClosePointsBoxIfOpen(); }
    void exitGraphsToIntro() override { DataSetRegistry::ExitGraphsToIntro(); }
    void exitGraphsToOpenSet() override { DataSetRegistry::ExitGraphsToOpenSet(); }
};

RegistryHost registryHost;

} // namespace

namespace DataSetRegistry {

void SetGraphShell(GraphShell* s) {
    shell = s ? s : &headless;
}

GraphShell& graphShell() {
    return *shell;
}

bool OpenDataSet(const std::string& setFile, bool silent, bool series) {
    const long n = reg.count + 1;
    if (static_cast<long>(reg.dataSets.size()) <= n) {
        reg.dataSets.resize(static_cast<std::size_t>(n) + 1);
    }
    PointPicking::ClearPickedPoints();
    shell->clearPickedPoints();
    try {
        reg.dataSets[static_cast<std::size_t>(n)] = std::make_unique<DataSet>(registryHost);
        reg.dataSets[static_cast<std::size_t>(n)]->SetSeriesAtOpening(series);
        if (reg.dataSets[static_cast<std::size_t>(n)]->bSetupDataAndGraphs(setFile, n, silent)) {
            reg.count = n;
            return true;
        }
    } catch (...) {
        // Reported by the data set; an unexpected error also leaves the slot empty.
    }
    reg.dataSets[static_cast<std::size_t>(n)].reset();
    return false;
}

void CloseAllDataSets() {
    for (long i = 1; i <= reg.count && i < static_cast<long>(reg.dataSets.size()); ++i) {
        auto& ds = reg.dataSets[static_cast<std::size_t>(i)];
        if (ds) {
            std::unique_ptr<DataSet> closing = std::move(ds);
            closing->CloseAll();
        }
    }
    shell->showToolPalette(false);
    reg.count = 0;
    reg.curDataSet = 0;
    reg.curGraph = 0;
}

void ExitGraphsToIntro() {
    CloseAllDataSets();
    shell->showIntroBox();
}

void ExitGraphsToOpenSet() {
    CloseAllDataSets();
    shell->showOpenSetDialog();
}

bool bDataSetsOpen() {
    return reg.count > 0;
}

long lDataSetCount() {
    return reg.count;
}

DataSet* dataSet(long dataSetNr) {
    if (dataSetNr < 1 || dataSetNr >= static_cast<long>(reg.dataSets.size())) {
        return nullptr;
    }
    return reg.dataSets[static_cast<std::size_t>(dataSetNr)].get();
}

DataSet* CurDataSet() {
    return dataSet(reg.curDataSet);
}

void SetCurGraph(long dataSetNr, long graphNr) {
    reg.curDataSet = dataSetNr;
    reg.curGraph = graphNr;
    shell->showToolPalette(true);
    PointPicking::SetCurGraph(graphNr, dataSetNr);
    shell->setPickedPointsGraph(dataSetNr, graphNr);
}

long lCurDataSetNr() {
    return reg.curDataSet;
}

long lCurGraphNr() {
    return reg.curGraph;
}

void SendCurGraphMsg(long code) {
    if (reg.guard) {
        return;
    }
    reg.guard = true;
    try {
        if (DataSet* ds = CurDataSet()) {
            ds->SendGraphMsg(reg.curGraph, code);
        }
    } catch (...) {
        reg.guard = false;
        throw;
    }
    reg.guard = false;
}

void FocusCurGraph() {
    if (DataSet* ds = CurDataSet()) {
        ds->SendGraphMsg(reg.curGraph, GraphMsg::TakeFocus);
    }
}

double dCurGraphValue(long code) {
    DataSet* ds = CurDataSet();
    return ds ? ds->dGetGraphValue(reg.curGraph, code) : 0.0;
}

std::string sCurGraphString(long code) {
    DataSet* ds = CurDataSet();
    return ds ? ds->sGetGraphString(reg.curGraph, code) : std::string();
}

void SetCurGraphString(long code, const std::string& text) {
    if (DataSet* ds = CurDataSet()) {
        ds->SetCurGraphStr(reg.curGraph, code, text);
    }
}

void SetCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    if (DataSet* ds = CurDataSet()) {
        ds->SetNewAxisLimits(reg.curGraph, xmin, ymin, xmax, ymax);
    }
}

void SaveCurGraphAs(const std::string& title, int type) {
    if (DataSet* ds = CurDataSet()) {
        ds->SaveGraphAs(reg.curGraph, title, type);
    }
}

void SendCurGraphEdit(const GraphEdit& edit) {
    DataSet* ds = CurDataSet();
    if (!ds || reg.curGraph < 0) {
        return;
    }
    if (Graph* g = ds->graph(reg.curGraph)) {
        g->ProcessEdit(edit);
    }
}

void SendCurGraphEditTitle(const TitleEdit& edit) {
    DataSet* ds = CurDataSet();
    if (!ds || reg.curGraph < 0) {
        return;
    }
    if (Graph* g = ds->graph(reg.curGraph)) {
        g->ProcessEditTitle(edit);
    }
}

void OpenGraphEditDialog(int kind, long annotNr, const std::string& text, long colour, int code,
                         long xpos, long ypos) {
    shell->openGraphEditDialog(kind, annotNr, text, colour, code, xpos, ypos);
}

void OpenTitleEditDialog(int kind, const std::string& text, bool bold, bool italic, bool underline,
                         long xpos, long ypos) {
    shell->openTitleEditDialog(kind, text, bold, italic, underline, xpos, ypos);
}

void OpenAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    reg.axisDialogOpen = true;
    shell->openAxisDialog(xmin, ymin, xmax, ymax);
}

void CloseAxisDialog() {
    if (reg.axisDialogOpen) {
        reg.axisDialogOpen = false;
        shell->closeAxisDialog();
    }
}

bool bAxisDialogOpen() {
    return reg.axisDialogOpen;
}

void AxisDialogClosed() {
    reg.axisDialogOpen = false;
}

void OpenPointsBoxForGraph() {
    reg.pointsBoxOpen = true;
    shell->openPointsBox();
}

void ClosePointsBoxIfOpen() {
    if (reg.pointsBoxOpen) {
        reg.pointsBoxOpen = false;
        shell->closePointsBox();
    }
}

bool bPointsBoxOpen() {
    return reg.pointsBoxOpen;
}

void PointsBoxClosed() {
    reg.pointsBoxOpen = false;
}

void ResetGraphToolbar() {
    shell->pressTool("NormalMouse");
    SendCurGraphMsg(GraphMsg::TakeFocus);
}

void SetToolbarZoom() {
    shell->pressTool("ZoomGraph");
}

void SetToolbarDataCursor() {
    shell->pressTool("ShowDataValue");
}

void SetPlotFileToLoad(const std::string& name) {
    reg.plotFileToLoad = name;
}

const std::string& sPlotFileToLoad() {
    return reg.plotFileToLoad;
}

bool LineTypeFromThicknessCode(int code, int& rType) {
    switch (code) {
    case LineThickness::Thin:
        rType = AnnotationType::LineStartThin;
        return true;
    case LineThickness::Medium:
        rType = AnnotationType::LineStartMedium;
        return true;
    case LineThickness::Thick:
        rType = AnnotationType::LineStartThick;
        return true;
    default:
        return false;
    }
}

bool ThicknessCodeFromLineType(int type, int& rCode) {
    switch (type) {
    case AnnotationType::LineStartThin:
        rCode = LineThickness::Thin;
        return true;
    case AnnotationType::LineStartMedium:
        rCode = LineThickness::Medium;
        return true;
    case AnnotationType::LineStartThick:
        rCode = LineThickness::Thick;
        return true;
    default:
        return false;
    }
}

} // namespace DataSetRegistry
