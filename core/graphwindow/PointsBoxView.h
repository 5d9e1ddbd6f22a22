#pragma once

#include <string>

// What the points box's logic needs of its window: its text fields and whether it is shown.
class PointsBoxView {
public:
    virtual ~PointsBoxView() = default;

    virtual void setClickedText(const std::string& text) = 0;
    // n = 1 or 2.
    virtual void setSelectedText(int n, const std::string& text) = 0;
    virtual void setPeakInfoText(const std::string& text) = 0;
    // The statistics of the result, on the line under it; "\n" parts them.
    virtual void setResultDetailText(const std::string& text) = 0;
    virtual void showBox() = 0;
    virtual void hideBox() = 0;
    virtual bool boxVisible() const = 0;
};
