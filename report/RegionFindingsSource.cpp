/*
 * Gives a single VOD from region findings: steadyVod picks the longest region marked steady and
 * reports none when the verdict is failed or no region is steady.
 */
#include "report/RegionFindings.h"

#include <stdexcept>

namespace RegionFindingsSource {

RegionFindings find(clsDataset&, long) {
    // Connected to the regions analysis once it is in the tree.
    throw std::runtime_error("VOD regions are not available in this build");
}

bool steadyVod(const RegionFindings& findings, double& rdVod) {
    if (findings.verdict == "failed") {
        return false;
    }
    const FoundRegion* best = nullptr;
    for (const FoundRegion& r : findings.regions) {
        // Only a strictly longer region wins, so among equal lengths the first steady region is
        // kept.
        if (r.steadiness == "steady" && (!best || r.length > best->length)) {
            best = &r;
        }
    }
    if (!best) {
        return false;
    }
    // rdVod is left untouched on both false returns.
    rdVod = best->vod;
    return true;
}

} // namespace RegionFindingsSource
