/*
 * Main-window rules that need no screen: whether the window may close, the text for moved points
 * and the arithmetic that centres a child window.
 */
#include "core/appflow/MainWindowRules.h"

#include "core/registry/GraphShell.h"
#include "core/registry/DataSetRegistry.h"

namespace MainWindowRules {

bool mayClose() {
    if (!DataSetRegistry::dataSetsOpen()) {
        return true;
    }
    DataSetRegistry::closeAllDataSets();
    DataSetRegistry::graphShell().showIntroBox();
    return false;
}

std::string movedPointsText(long moved, long total) {
    return std::to_string(moved) + " points moved of " + std::to_string(total);
}

void centreFormInParent(int parentInnerWidth, int parentInnerHeight, int width, int height,
                        int& left, int& top) {
    // Integer halves truncate toward zero: a parent 300 wide and a form 101 wide give left 99, and
    // a form larger than its parent gives a negative offset.
    top = (parentInnerHeight - height) / 2;
    left = (parentInnerWidth - width) / 2;
}

} // namespace MainWindowRules
