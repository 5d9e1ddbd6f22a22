/*
 * Keeps up to 41 zoom ranges in a fixed array, with count_ as the index of the current one.
 */
#include "core/graphwindow/ZoomHistory.h"

#include <algorithm>

void ZoomHistory::reset(const GraphView::Range& level0) {
    levels_.fill({});
    levels_[0] = level0;
    count_ = 0;
}

void ZoomHistory::push(const GraphView::Range& range) {
    if (count_ == MaxLevel) {
        // At level 40, levels 2 to 40 slide down one and level 1 drops out; level 0 stays, and the
        // new range takes slot 40.
        std::rotate(levels_.begin() + 1, levels_.begin() + 2, levels_.end());
        --count_;
    }
    ++count_;
    levels_[static_cast<std::size_t>(count_)] = range;
}

bool ZoomHistory::unzoom(GraphView::Range& range) {
    if (count_ <= 0) {
        return false;
    }
    --count_;
    range = current();
    return true;
}

GraphView::Range ZoomHistory::resetToFullRange() {
    count_ = 0;
    return current();
}
