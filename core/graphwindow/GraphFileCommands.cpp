/*
 * Carries out a graph window's file, close, print and picture commands on a shared
 * GraphWindowState: its chart state, graph pointer, graph number, caption and view. Chart state
 * goes to and from plot files: loadChartState reads the file the registry names, and savePlotFile
 * writes the live state for save As, delete and close. Three flags decide closing. exitClose marks
 * a close by the program, deleteThisGraph stops the save on unload, and queryClose sets unloaded_
 * once the window may go, after which it answers yes at once. The save, rename, delete, close,
 * print and picture commands catch failures from the data set, graph or view and report them as
 * messages or carry on.
 */
#include "core/graphwindow/GraphFileCommands.h"

#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"
#include "core/dataset/DataSet.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/DataSetRegistry.h"

// An empty name from the registry means there is no plot file. A named file that fails to load
// also falls back to the default axis titles, but loadedFromPlotFile_ still reads true, because it
// records only that a name was given.
void GraphFileCommands::loadChartState() {
    const std::string plotFile = DataSetRegistry::plotFileToLoad();
    loadedFromPlotFile_ = !plotFile.empty();
    // Short-circuit: PlotFile::load runs only when a name was given, so an empty name is never
    // opened.
    if (!(loadedFromPlotFile_ && PlotFile::load(plotFile, state_.chart))) {
        state_.chart.xAxisTitle = "Time (ms)";
        state_.chart.yAxisTitle = "Distance";
    }
    // Every load starts with print preview off (0), whatever the window showed before.
    printPreview_ = 0;
    state_.view.showChartState(state_.chart);
}

void GraphFileCommands::exitClose() {
    // The flag is set before unloading so that a queryClose reached during the unload lets a
    // channel graph close as well. unloaded_ keeps an already unloaded window from being unloaded
    // twice.
    closingByProgram_ = true;
    if (!unloaded_) {
        state_.view.unload();
    }
}

bool GraphFileCommands::savePlotFile(const std::string& path) {
    // The copy has hasRange forced true, so the file always carries the current axis range without
    // changing the live state.
    ChartState s = state_.chart;
    s.hasRange = true;
    return PlotFile::save(path, s);
}

void GraphFileCommands::saveAs() {
    try {
        const std::string title =
            userInteraction().inputBox(" Enter the title of the new graph.", "New Graph Name",
                                       GraphView::defaultSubGraphTitle(state_.chart.xmin));
        // An empty answer saves nothing and says so.
        if (title.empty()) {
            Messages::showMessage("Graph not saved.");
            return;
        }
        DataSet* ds = state_.graph ? state_.graph->dataset() : nullptr;
        if (!ds) {
            Messages::showMessage("Error - graph not saved");
            return;
        }
        // The chart state goes to a temporary plot file first. Its name is published through
        // setPlotFileToLoad only while saveGraphAs runs, so a window loading then reads it, and it
        // is cleared afterwards on success and on failure alike.
        const std::string temp = ds->tempPlotName();
        if (!savePlotFile(temp)) {
            Messages::showMessage("Error - graph not saved");
            return;
        }
        DataSetRegistry::setPlotFileToLoad(temp);
        try {
            ds->saveGraphAs(state_.graphNr, title, GraphKind::SubGraph);
        } catch (const std::exception&) {
            DataSetRegistry::setPlotFileToLoad("");
            // Rethrown after clearing the name so the outer handler shows the one error message.
            throw;
        }
        DataSetRegistry::setPlotFileToLoad("");
    } catch (const std::exception&) {
        Messages::showMessage("Error - graph not saved");
    }
}

void GraphFileCommands::saveCurrentStartEndTimes() {
    if (!state_.graph) {
        return;
    }
    const ChartState& c = state_.chart;
    try {
        // The four limits are the chart's current axis range, as last set by zoom or load.
        state_.graph->saveStartEndTimes(c.xmin, c.xmax, c.ymin, c.ymax);
    } catch (const NumberedError& e) {
        Messages::showMessage(e.description());
    }
}

void GraphFileCommands::rename() {
    try {
        const std::string name =
            userInteraction().inputBox("Type the new graph name", "New Graph Name", state_.caption);
        // An empty name leaves both the caption and the stored title unchanged.
        if (name.empty()) {
            return;
        }
        window_.setCurRootCaption(name);
        // The name is stored in the data set only when the state has one; otherwise only the
        // caption changes.
        if (state_.hasDataSet()) {
            state_.graph->dataset()->setCurGraphStr(state_.graphNr, GraphString::EventTitle, name);
        }
    } catch (const std::exception&) {
        // A rename that cannot be stored keeps the caption on screen only.
    }
}

void GraphFileCommands::deleteThisGraph() {
    // Only sub-graphs can be deleted; channel graphs are refused before anything is touched.
    if (!state_.isSubGraph()) {
        Messages::showMessage("Channel graphs cannot be deleted.");
        return;
    }
    state_.view.minimize();
    // The plot file is written just before the graph is deleted, and the flag then keeps
    // queryClose from writing it again during the unload that follows.
    noSaveOnUnload_ = true;
    try {
        savePlotFile(state_.graph->plotFile());
        state_.graph->deleteCurGraph();
    } catch (const NumberedError& e) {
        Messages::showMessage(e.description());
    }
    // The window unloads whether or not the delete succeeded.
    state_.view.unload();
}

bool GraphFileCommands::queryClose() {
    // Once unloaded, every later query answers yes without saving again.
    if (unloaded_) {
        return true;
    }
    // A sub-graph may always close; its chart state is saved first unless deleteThisGraph already
    // did so.
    if (state_.isSubGraph()) {
        if (!noSaveOnUnload_) {
            state_.view.minimize();
            try {
                savePlotFile(state_.graph->plotFile());
            } catch (const std::exception&) {
                // The window closes even when its chart state cannot be kept.
            }
        }
        state_.graph->setClosedByUser();
        unloaded_ = true;
        return true;
    }
    // A channel graph closes only when exitClose set closingByProgram_, or when there is no graph
    // at all.
    if (closingByProgram_ || !state_.graph) {
        state_.view.minimize();
        unloaded_ = true;
        return true;
    }
    Messages::showMessage("Channel graphs cannot be closed.");
    return false;
}

void GraphFileCommands::print() {
    try {
        if (!state_.view.print()) {
            Messages::showMessage("Error - Cannot print graph.");
        }
    } catch (const std::exception&) {
        Messages::showMessage("Error - Cannot print graph.");
    }
}

void GraphFileCommands::setPrintPreviewMode(int preview) {
    printPreview_ = preview;
    state_.view.setPrintPreview(preview);
}

void GraphFileCommands::copyGraph() {
    if (!state_.view.copyImage(GraphWindowView::ImageKind::Bitmap, 0, 0)) {
        Messages::showMessage("Error - could not copy to clipboard");
    }
}

void GraphFileCommands::picture(PictureTarget target, GraphWindowView::ImageKind kind) {
    if (target == PictureTarget::Clipboard) {
        copyPicture(kind);
    } else {
        savePicture(kind);
    }
}

void GraphFileCommands::copyPicture(GraphWindowView::ImageKind kind) {
    using Kind = GraphWindowView::ImageKind;
    // Bitmap and Jpeg copies use 768 by 1024; a Vector copy replaces both the size and the success
    // message.
    int w = 768, h = 1024;
    const char* done =
        kind == Kind::Jpeg ? "Jpeg copied to clipboard" : "Bitmap copied to clipboard";
    if (kind == Kind::Vector) {
        w = 5000;
        h = 3600;
        done = "MetaFile copied to clipboard";
    }
    bool ok = false;
    try {
        // A throw counts the same as a false return, so the user always gets one message.
        ok = state_.view.copyImage(kind, w, h);
    } catch (const std::exception&) {
        ok = false;
    }
    Messages::showMessage(ok ? done : "Error - could not copy to clipboard");
}

void GraphFileCommands::savePicture(GraphWindowView::ImageKind kind) {
    using Kind = GraphWindowView::ImageKind;
    Graph* graph = state_.graph;
    std::string name;
    try {
        int w = 1024, h = 768;
        switch (kind) {
        case Kind::Vector:
            name = graph->getMetaFileName();
            w = 3600;
            h = 5000;
            break;
        case Kind::Bitmap:
            name = graph->getBmpFileName();
            break;
        case Kind::Jpeg:
            name = graph->getJpgFileName();
            // A user setting may replace the size. With width 800 and height 0, the height becomes
            // 800 * 3 / 4 = 600; with width 0, both fall back to 1024 by 768.
            UserFolders::jpegExportSize(w, h);
            if (w <= 0) {
                w = 1024; // a setting of no width is no setting
                h = 768;
            } else if (h <= 0) {
                h = w * 3 / 4; // the chart's own proportions on screen are 4:3
            }
            break;
        }
        if (!state_.view.saveImage(kind, name, w, h)) {
            Messages::showMessage("Error : could not make file " + name);
            return;
        }
        // Only a Vector file's name is also put on the clipboard.
        if (kind == Kind::Vector) {
            userInteraction().setClipboardText(name);
            Messages::showMessage(
                "Created file: [nl]" + name +
                "[nl]This name has been copied to the clipboard so it can be entered in a "
                "File-Open dialog box.");
        } else {
            Messages::showMessage("Created file: [nl]" + name);
        }
    } catch (const std::exception&) {
        // When the throw came while getting the file name, name is still empty and the message
        // carries no name.
        Messages::showMessage("Error : could not make file " + name);
    }
}
