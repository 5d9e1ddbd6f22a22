#pragma once

#include "core/graph/GraphView.h"

#include <array>

// The zoom levels of a graph window: level 0 is the range of the first display, each drag zoom
// adds the next level, unzoom steps back. Levels 0 to 40 are kept; a zoom beyond level 40
// drops the oldest zoom (level 1) so that level 0 always stays the full range.
class ZoomHistory {
public:
    static constexpr int MaxLevel = 40;

    // Forgets every zoom; range becomes level 0.
    void reset(const GraphView::Range& level0);
    // Adds range as the next level.
    void push(const GraphView::Range& range);
    // Steps back one level and answers its range; false at level 0.
    bool unzoom(GraphView::Range& range);
    // Back to level 0, as one unzoom from level 1 does.
    GraphView::Range resetToFullRange();
    int count() const { return count_; }
    const GraphView::Range& current() const { return levels_[static_cast<std::size_t>(count_)]; }
    const GraphView::Range& level(int i) const { return levels_.at(static_cast<std::size_t>(i)); }

private:
    std::array<GraphView::Range, MaxLevel + 1> levels_{};
    int count_ = 0;
};
