#pragma once

#include <string>

// Rules of the main window that need no screen.
namespace MainWindowRules {

// Closing the main window while data sets are open closes them all and shows the intro box
// instead. Answers whether the main window may close.
bool mayClose();
// "120 points moved of 480".
std::string movedPointsText(long moved, long total);
// Position that centres a window of w by h inside a parent's inner area: left and top are
// half the differences, cut to whole units.
void centreFormInParent(int parentInnerWidth, int parentInnerHeight, int width, int height,
                        int& left, int& top);

} // namespace MainWindowRules
