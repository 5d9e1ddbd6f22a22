#pragma once

#include "core/graphwindow/PointsBoxView.h"

#include <functional>
#include <string>
#include <vector>

// The points box ("Current Point") without a screen: the current point, Point 1 and Point 2 of
// the current graph from the picked-point store, the checks of its buttons and the graph
// messages they send, the Impulse question, Copy, and when the box shows, hides and empties.
// The Qt box is a thin shell that forwards its buttons here.
class PointsBoxLogic {
public:
    struct Button {
        const char* name;    // control name
        const char* caption; // with its mnemonic
        const char* toolTip; // empty when the box has none
    };
    // The buttons in tab order.
    static const std::vector<Button>& buttons();
    static const char* const Caption;
    static const char* const NoClickedPoint;
    static const char* const BothPointsNeeded;
    static const char* const ClickAPointFirst;

    // Messages go to the current graph through DataSetRegistry unless another sender is given.
    explicit PointsBoxLogic(PointsBoxView& view, std::function<void(long)> send = {});

    // Shows the box if hidden, emptying the current point.
    void openPointsBox();
    void closePointsBoxFinal();
    // The main window allows the box to really close when the program ends.
    void setAllowCloseShowPts(bool allowClosing) { allowClose_ = allowClosing; }
    // A close request: answers whether the box may close; otherwise it only hides.
    bool queryClose();

    // Store events: a data set was opened; a graph became current; a point was clicked.
    void clearTexts();
    void curGraphChanged();
    void showClickedPoint();

    // Buttons.
    void selectPt(int n);
    void deltaT();
    void deltaY();
    void avg();
    void vod2pt();
    void leastSquaresVod();
    void impulsePt1toPt2();
    void zoom();
    void copy();

private:
    bool bothPointsSet();
    void send(long code);
    void showResult();

    PointsBoxView& view_;
    std::function<void(long)> send_;
    bool allowClose_ = false;
};
