#pragma once

#include "core/report/TestReport.h"

#include <string>

class GraphWindow;

// The graph window's test report items: Export Test Report (PDF) asks for a file name and
// writes the page; Print Test Report shows the page in a print preview, from which it prints as
// the graph does. Failures are shown in the system's message box.
namespace TestReportActions {

// Makes the graph windows' report items work (call once, before graph windows open).
void install();

// The report of the window's graph as it stands in its data set. Throws NumberedError or
// std::runtime_error when the graph cannot be analysed.
TestReport reportOf(GraphWindow& window);

// Writes the report of the window's graph to path; false with the reason in error.
bool exportPdf(GraphWindow& window, const std::string& path, std::string& error);

} // namespace TestReportActions
