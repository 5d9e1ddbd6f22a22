/*
 * Keeps the open data sets in slots numbered from 1, routes every current-graph request to the
 * data set and graph last made current, and hands window work to a GraphShell, the headless shell
 * whenever none is given. openDataSet empties the picked points in the store and the shell before
 * each attempt and counts the set only once it opened; a failed attempt leaves its slot empty and
 * its reason in openingFailure_. Registry::current answers the registry installed last by
 * ScopedRegistry, else a function-local static made on first use.
 */
#include "core/registry/Registry.h"

#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/GraphShell.h"

#include <exception>

namespace {

// The registry a ScopedRegistry installed; nullptr: the process's own.
Registry* installedRegistry = nullptr;

} // namespace

// dataSets_ starts with the one slot at index 0, which no data set ever takes.
Registry::Registry(GraphShell* shell) : shell_(shell ? shell : &headless_), dataSets_(1) {}

Registry::~Registry() = default;

Registry& Registry::current() {
    if (installedRegistry != nullptr) {
        return *installedRegistry;
    }
    static Registry own;
    return own;
}

void Registry::setGraphShell(GraphShell* shell) {
    shell_ = shell ? shell : &headless_;
}

bool Registry::openDataSet(const std::string& setFile, bool silent, bool series) {
    // The new set takes the slot after the last counted one, so a slot emptied by a failed attempt
    // is taken by the next; e.g. with count_ 2 the set goes to slot 3 and the vector grows to 4
    // slots.
    const long n = count_ + 1;
    const auto slot = static_cast<std::size_t>(n);
    if (dataSets_.size() <= slot) {
        dataSets_.resize(slot + 1);
    }
    // The picked points are emptied even when the opening then fails.
    pickedPoints_.clear();
    shell_->clearPickedPoints();
    openingFailure_.clear();
    try {
        dataSets_[slot] = std::make_unique<DataSet>(*this);
        dataSets_[slot]->setSeriesAtOpening(series);
        if (dataSets_[slot]->open(setFile, n, silent)) {
            count_ = n;
            return true;
        }
        // Copied now because the reset below destroys the data set that holds it.
        openingFailure_ = dataSets_[slot]->openingFailure();
    } catch (const std::exception&) {
        // Reported by the data set; an unexpected error also leaves the slot empty.
    }
    // Reached after a failed open or a std::exception; count_ is unchanged, so dataSetCount never
    // includes this slot.
    dataSets_[slot].reset();
    return false;
}

bool Registry::enterActivation() {
    // At most three nested activations; a fourth answers false, and activationDone sets the depth
    // back to 0 at once.
    if (activationDepth_ >= 3) {
        return false;
    }
    ++activationDepth_;
    return true;
}

void Registry::closeAllDataSets() {
    for (long i = 1; i <= count_ && i < static_cast<long>(dataSets_.size()); ++i) {
        auto& ds = dataSets_[static_cast<std::size_t>(i)];
        if (ds) {
            // The slot is emptied before closeAll runs, so during the closing steps dataSet(i)
            // answers nullptr for this set, which is destroyed at the end of the iteration.
            std::unique_ptr<DataSet> closing = std::move(ds);
            closing->closeAll();
        }
    }
    shell_->showToolPalette(false);
    count_ = 0;
    curDataSet_ = 0;
    curGraph_ = 0;
}

void Registry::exitGraphsToIntro() {
    closeAllDataSets();
    shell_->showIntroBox();
}

void Registry::exitGraphsToOpenSet() {
    closeAllDataSets();
    shell_->showOpenSetDialog();
}

DataSet* Registry::dataSet(long dataSetNr) {
    // Slot 0 and numbers past the vector answer nullptr; a number within it still answers nullptr
    // for an empty slot.
    if (dataSetNr < 1 || dataSetNr >= static_cast<long>(dataSets_.size())) {
        return nullptr;
    }
    return dataSets_[static_cast<std::size_t>(dataSetNr)].get();
}

void Registry::setCurGraph(long dataSetNr, long graphNr) {
    curDataSet_ = dataSetNr;
    curGraph_ = graphNr;
    shell_->showToolPalette(true);
    // The store follows the registry's current graph; a graph outside the store's numbers still
    // becomes current here, it just has no cell.
    pickedPoints_.setCurGraph(graphNr, dataSetNr);
    shell_->setPickedPointsGraph(dataSetNr, graphNr);
}

void Registry::sendCurGraphMsg(long code) {
    // A message asked for while one is being delivered is dropped rather than delivered inside it.
    if (delivering_) {
        return;
    }
    delivering_ = true;
    try {
        if (DataSet* ds = curDataSet()) {
            ds->sendGraphMsg(curGraph_, code);
        }
    } catch (const std::exception&) {
        // Cleared before rethrowing so that a delivery that threw a std::exception does not stop
        // every later message.
        delivering_ = false;
        throw;
    }
    delivering_ = false;
}

void Registry::focusCurGraph() {
    if (DataSet* ds = curDataSet()) {
        ds->sendGraphMsg(curGraph_, GraphMsg::TakeFocus);
    }
}

double Registry::curGraphValue(long code) {
    DataSet* ds = curDataSet();
    return ds ? ds->getGraphValue(curGraph_, code) : 0.0;
}

std::string Registry::curGraphString(long code) {
    DataSet* ds = curDataSet();
    return ds ? ds->getGraphString(curGraph_, code) : std::string();
}

void Registry::setCurGraphString(long code, const std::string& text) {
    if (DataSet* ds = curDataSet()) {
        ds->setCurGraphStr(curGraph_, code, text);
    }
}

void Registry::setCurGraphAxisLimits(double xmin, double ymin, double xmax, double ymax) {
    if (DataSet* ds = curDataSet()) {
        ds->setNewAxisLimits(curGraph_, xmin, ymin, xmax, ymax);
    }
}

void Registry::saveCurGraphAs(const std::string& title, int type) {
    if (DataSet* ds = curDataSet()) {
        ds->saveGraphAs(curGraph_, title, type);
    }
}

Graph* Registry::curGraphObject() {
    DataSet* ds = curDataSet();
    // A negative graph number answers nullptr without asking the data set.
    return ds && curGraph_ >= 0 ? ds->graph(curGraph_) : nullptr;
}

void Registry::sendCurGraphEdit(const GraphEdit& edit) {
    if (Graph* g = curGraphObject()) {
        g->processEdit(edit);
    }
}

void Registry::sendCurGraphEditTitle(const TitleEdit& edit) {
    if (Graph* g = curGraphObject()) {
        g->processEditTitle(edit);
    }
}

void Registry::openAxisDialog(double xmin, double ymin, double xmax, double ymax) {
    // Set before the shell opens the dialog; closeAxisDialog asks the shell only while it is set,
    // and axisDialogClosed clears it when the window closed itself.
    axisDialogOpen_ = true;
    shell_->openAxisDialog(xmin, ymin, xmax, ymax);
}

void Registry::closeAxisDialog() {
    if (axisDialogOpen_) {
        axisDialogOpen_ = false;
        shell_->closeAxisDialog();
    }
}

void Registry::openPointsBoxForGraph() {
    // Same pairing as the axis dialog: closePointsBoxIfOpen reaches the shell only while this flag
    // is set.
    pointsBoxOpen_ = true;
    shell_->openPointsBox();
}

void Registry::closePointsBoxIfOpen() {
    if (pointsBoxOpen_) {
        pointsBoxOpen_ = false;
        shell_->closePointsBox();
    }
}

std::unique_ptr<GraphWindowInterface> Registry::createGraphWindow() {
    return shell_->createGraphWindow();
}

void Registry::arrangeIcons() {
    shell_->arrangeIcons();
}

void Registry::showToolPalette(bool visible) {
    shell_->showToolPalette(visible);
}

void Registry::showIntroBox() {
    shell_->showIntroBox();
}

// Saves the registry in force, nullptr while the process's own serves, and puts it back on
// destruction, so nested scopes must end in reverse order.
ScopedRegistry::ScopedRegistry(Registry& registry) : previous_(installedRegistry) {
    installedRegistry = &registry;
}

ScopedRegistry::~ScopedRegistry() {
    installedRegistry = previous_;
}
