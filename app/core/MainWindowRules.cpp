/*
 * Main-window rules that need no widgets: whether the window may close now, and the text counting
 * moved points.
 */
#include "app/core/MainWindowRules.h"

#include "graphs/GraphShell.h"
#include "graphs/msgGraphs.h"

namespace MainWindowRules {

bool bMayClose() {
    // While sets are open, a close request closes them and shows the intro box instead, so the
    // window closes only on a later request.
    if (!msgGraphs::bDataSetsOpen()) {
        return true;
    }
    msgGraphs::CloseAllDataSets();
    msgGraphs::graphShell().showIntroBox();
    return false;
}

std::string sMovedPointsText(long moved, long total) {
    return std::to_string(moved) + " points moved of " + std::to_string(total);
}

} // namespace MainWindowRules
