/*
 * Makes the graph window's test report actions work. install registers one handler with
 * GraphWindow: ExportPdf goes to a save dialog followed by exportPdf, and every other action goes
 * to a print preview. Both paths build the report through reportOf, which finds the graph's
 * regions in its data set and passes them, with the version text and the current time, to
 * TestReport::build. Failures appear in the user message box, and a successful export reports its
 * file on the bottom message line.
 */
#include "gui/report/TestReportActions.h"

#include "core/analysis/DataExport.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "gui/graphwindow/GraphWindow.h"
#include "core/report/RegionFindings.h"
#include "gui/report/TestReportPage.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <ctime>
#include <filesystem>
#include <stdexcept>

#ifndef QN2_VERSION_TEXT
// This is the text handed to TestReport::build when the build defines no version.
#define QN2_VERSION_TEXT "unknown"
#endif

namespace {

void showFailure(const std::string& what) {
    userInteraction().showMessage("  Message", what);
}

std::string describe(const std::exception& e) {
    // A NumberedError gives its description and number, so a description "Disk full" with number
    // 12 becomes "Disk full (error 12)". Any other exception gives its what() text.
    if (const auto* numbered = dynamic_cast<const NumberedError*>(&e)) {
        return numbered->description() + " (error " + std::to_string(numbered->number()) + ")";
    }
    return e.what();
}

void exportWithDialog(GraphWindow& window) {
    Graph* g = window.graph();
    // With no graph or no data set there is nothing to report, so no dialog appears at all.
    if (!g || !g->dataset()) {
        return;
    }
    const std::filesystem::path set(g->dataset()->setFileName());
    // The proposed name sits beside the set file, with the stem kept and the extension replaced.
    // For example, "/data/run1.qn2" proposes "/data/run1_report.pdf".
    const std::string proposed =
        (set.parent_path() / (set.stem().string() + "_report.pdf")).string();
    QString chosen = QFileDialog::getSaveFileName(
        &window, "Export Test Report", QString::fromStdString(proposed), "PDF files (*.pdf)");
    if (chosen.isEmpty()) {
        return;
    }
    // A name typed without the extension gets one, so "report" becomes "report.pdf". "Report.PDF"
    // is kept as typed, because the check ignores case.
    if (!chosen.endsWith(".pdf", Qt::CaseInsensitive)) {
        chosen += ".pdf";
    }
    std::string error;
    if (!TestReportActions::exportPdf(window, chosen.toStdString(), error)) {
        showFailure("The test report was not written: " + error);
        return;
    }
    userInteraction().setBottomMessage("Test report written to " + chosen.toStdString());
}

void printWithPreview(GraphWindow& window) {
    // The report is built before any print dialog appears, so an analysis failure shows a message
    // and no preview opens.
    TestReport report;
    try {
        report = TestReportActions::reportOf(window);
    } catch (const std::exception& e) {
        showFailure("The test report cannot be made: " + describe(e));
        return;
    }
    // Screen resolution keeps chart texts in proportion (see screenDpi). The A4 page and the 15 mm
    // side and 12 mm top and bottom margins match writePdf, so the printed page and the PDF lay
    // out the same.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    QPrintPreviewDialog preview(&printer, &window);
    preview.setWindowTitle("Print Test Report");
    // The preview may ask for painting more than once. The lambda holds report by reference, which
    // stays valid because exec() runs modally inside this function.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* target) { TestReportPage::paint(*target, report); });
    preview.exec();
}

} // namespace

namespace TestReportActions {

void install() {
    GraphWindow::setTestReportHandler([](GraphWindow& window, GraphWindow::TestReportAction action) {
        // Any action other than ExportPdf is treated as printing.
        if (action == GraphWindow::TestReportAction::ExportPdf) {
            exportWithDialog(window);
        } else {
            printWithPreview(window);
        }
    });
}

TestReport reportOf(GraphWindow& window) {
    Graph* g = window.graph();
    if (!g || !g->dataset()) {
        throw std::runtime_error("the window shows no graph");
    }
    DataSet& ds = *g->dataset();
    // graphNr picks which graph of the data set the findings and the report describe.
    const RegionFindings findings = RegionFindingsSource::find(ds, g->graphNr());
    return TestReport::build(ds, g->graphNr(), findings, QN2_VERSION_TEXT, services().now());
}

bool exportPdf(GraphWindow& window, const std::string& path, std::string& error) {
    try {
        // The target is checked only when a data set exists. Without one, reportOf throws below,
        // and its message ends up in error.
        if (Graph* g = window.graph(); g && g->dataset()) {
            DataExport::checkExportTarget(*g->dataset(), path);
        }
        // writePdf reports its own failures through error. Exceptions from checkExportTarget or
        // reportOf are caught below and described the same way.
        return TestReportPage::writePdf(path, reportOf(window), error);
    } catch (const std::exception& e) {
        error = describe(e);
        return false;
    }
}

} // namespace TestReportActions
