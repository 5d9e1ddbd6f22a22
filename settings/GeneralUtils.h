#pragma once

#include <string>

namespace GeneralUtils {

// Each "[nl]" replaced by CR LF.
std::string sNlToLineBreaks(const std::string& text);
// Modal message box with the given title and an OK button; "[nl]" becomes a line break.
void ShowTitledMessage(const std::string& title, const std::string& text);
// Free space, in MiB, of the file system that holds the folder; 0 when it cannot be asked.
long lDiskFreeMegabytes(const std::string& folder);
// Waits, letting window events run, until the time of day has advanced by more than n whole
// seconds (a passage through midnight counts on).
void WaitSeconds(int n);
double dMinOf(double a, double b);
// Position that centres a window of w by h inside a parent's inner area: left and top are
// half the differences, cut to whole units.
void CentreFormInParent(int parentInnerWidth, int parentInnerHeight, int width, int height,
                        int& rLeft, int& rTop);

} // namespace GeneralUtils
