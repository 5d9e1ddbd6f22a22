#include "core/appflow/MainWindowRules.h"

#include "core/registry/GraphShell.h"
#include "core/registry/DataSetRegistry.h"

namespace MainWindowRules {

bool bMayClose() {
    if (!DataSetRegistry::bDataSetsOpen()) {
        return true;
    }
    DataSetRegistry::CloseAllDataSets();
    DataSetRegistry::graphShell().showIntroBox();
    return false;
}

std::string sMovedPointsText(long moved, long total) {
    return std::to_string(moved) + " points moved of " + std::to_string(total);
}

void CentreFormInParent(int parentInnerWidth, int parentInnerHeight, int width, int height,
                        int& rLeft, int& rTop) {
    rTop = (parentInnerHeight - height) / 2;
    rLeft = (parentInnerWidth - width) / 2;
}

} // namespace MainWindowRules
