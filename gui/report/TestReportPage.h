#pragma once

#include "core/report/TestReport.h"

#include <string>

class QPagedPaintDevice;

// The test report drawn on one A4 portrait page: header, the graph's picture with the region
// lines (QCustomPlot drawing into the page's painter, so lines and text stay vector), the
// regions table, the sub-graphs' VOD labels and the footer.
namespace TestReportPage {

// The resolution at which charts measure their texts; a page drawn at another resolution gets
// chart texts out of proportion (QPrinter::ScreenResolution is right).
double screenDpi();

// Draws on the device's current page; false when no painter can begin on it.
bool paint(QPagedPaintDevice& device, const TestReport& report);

// Writes the page as a PDF file, under a temporary name in the target's folder renamed over the
// target when complete (a link there is replaced, not followed). False, with the reason in
// error, when the file cannot be written or the target is a folder, pipe or device.
bool writePdf(const std::string& path, const TestReport& report, std::string& error);

} // namespace TestReportPage
