// qn2 report: the one-page test report of a data set as a PDF file, drawn without a display.
#include "core/commandline/CommandSupport.h"

#include "core/analysis/DataExport.h"
#include "core/dataset/DataSet.h"
#include "core/graph/Graph.h"
#include "core/report/RegionFindings.h"
#include "core/report/SetOpening.h"
#include "core/report/TestReport.h"
#include "gui/report/TestReportPage.h"
#include "core/base/NumberedError.h"
#include "core/base/Services.h"

#include <QApplication>

#include <cctype>
#include <clocale>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef QN2_VERSION_TEXT
#define QN2_VERSION_TEXT "unknown"
#endif

namespace {

struct ReportOptions {
    std::string set;
    long graph = 1;
    std::string output;
};

bool endsWithPdf(const std::string& path) {
    if (path.size() < 5) {
        return false;
    }
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".pdf";
}

int report(const ReportOptions& o) {
    if (!endsWithPdf(o.output)) {
        throw CommandError{ExitCode::BadUsage, "--output must end in .pdf: " + o.output};
    }
    // The chart is a widget; without a display it draws on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qn2";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Qt takes the user's locale; the report writes its figures as qn2 does, with points.
    std::setlocale(LC_NUMERIC, "C");

    std::unique_ptr<SetOpening> opened;
    try {
        opened = std::make_unique<SetOpening>(o.set);
    } catch (const std::runtime_error& e) {
        throw CommandError{ExitCode::Failed, o.set + ": " + e.what()};
    }
    DataSet& ds = opened->ds();
    if (!ds.graph(o.graph)) {
        throw CommandError{ExitCode::Failed,
                           "graph " + std::to_string(o.graph) + " does not exist or is deleted"};
    }
    // Never onto a file of the set, whatever name or link leads there.
    try {
        DataExport::checkExportTarget(ds, o.output);
    } catch (const NumberedError& e) {
        throw CommandError{ExitCode::Failed, "cannot write " + o.output + ": " + e.description()};
    }
    const RegionFindings findings = RegionFindingsSource::find(ds, o.graph);
    const TestReport r =
        TestReport::build(ds, o.graph, findings, QN2_VERSION_TEXT, services().now());
    std::string error;
    if (!TestReportPage::writePdf(o.output, r, error)) {
        throw CommandError{ExitCode::Failed, error};
    }
    return ExitCode::Ok;
}

} // namespace

void addReportCommands(CLI::App& app, int& rc) {
    auto o = std::make_shared<ReportOptions>();
    CLI::App* sub = app.add_subcommand(
        "report", "Write the one-page test report of a data set (A4 PDF): header, picture of the "
                  "VOD regions, regions table with the shot's verdict, sub-graph VOD labels");
    sub->add_option("SET", o->set, "the data set's set file (.qn2)")->required();
    sub->add_option("--graph", o->graph, "graph number (1 is the channel graph)")
        ->capture_default_str();
    sub->add_option("--output", o->output, "the report file (.pdf)")->required();
    sub->callback([o, &rc] { rc = runCommand([o] { return report(*o); }); });
}
