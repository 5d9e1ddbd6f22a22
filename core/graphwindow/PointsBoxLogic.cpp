/*
 * Drives the points box from the picked-point store of the current graph. Store events fill or
 * empty its text fields, and each calculation button first checks that the points it needs exist,
 * then sends a graph message. Every message goes through the private send, which uses the injected
 * sender when one was given and DataSetRegistry otherwise, and then refreshes the result fields
 * from the store. Closing has two stages: until setAllowCloseShowPts(true) is called, queryClose
 * only hides the box and tells the registry.
 */
#include "core/graphwindow/PointsBoxLogic.h"

#include "core/base/Messages.h"
#include "core/base/Services.h"
#include "core/base/UserInteraction.h"
#include "core/graph/GraphCodes.h"
#include "core/registry/DataSetRegistry.h"
#include "core/registry/PointPicking.h"

const char* const PointsBoxLogic::Caption = "Current Point";
const char* const PointsBoxLogic::NoClickedPoint =
    "You must click on a data point in the current graph before this button will work.";
const char* const PointsBoxLogic::BothPointsNeeded =
    "Both Point 1 and Point 2 must be set to use this function.";
const char* const PointsBoxLogic::ClickAPointFirst = "Click a point first.";

// Mnemonics leave alone the letters of the main window's and graph windows' menus (F, G, E, A,
// W, H, R): the box is the main window's tool window, and a key shared with them would only
// move the focus.
const std::vector<PointsBoxLogic::Button>& PointsBoxLogic::buttons() {
    // Built once on first use; the order of this list is the tab order, and an empty tool tip
    // means the button has none.
    static const std::vector<Button> list = {
        {"cmdSelectPt1", "Point &1", "Set the current point to be point 1"},
        {"cmdSelectPt2", "Point &2", "Set the current point to be point 2"},
        {"cmdDeltaT", "Delta &T", "Calculate and show the time between Point 1 and 2"},
        {"cmdDeltaY", "Delta &Y",
         "Calculate and show the difference in Y values of the 2 chosen points"},
        {"cmdAvg", "A&vg", ""},
        {"cmdVod2pt", "2&pt VOD", "Calculate the VOD between the 2 points by connecting them."},
        {"cmdVodLR", "&LR VOD", "Calculate the VOD between the 2 points using Linear Regression"},
        {"cmdImpulsePt1toPt2", "&Impulse", ""},
        {"cmdZoom", "&ZmPt", ""},
        {"cmdCopy", "&Copy",
         "Copy the current point and the results of the most recent calculation to the "
         "clipboard."},
    };
    return list;
}

PointsBoxLogic::PointsBoxLogic(PointsBoxView& view, std::function<void(long)> send)
    : view_(view), send_(std::move(send)) {}

void PointsBoxLogic::openPointsBox() {
    // Only when hidden, so reopening a box that is already open keeps its current point text.
    if (!view_.boxVisible()) {
        view_.showBox();
        view_.setClickedText("");
    }
}

void PointsBoxLogic::closePointsBoxFinal() {
    view_.hideBox();
}

bool PointsBoxLogic::queryClose() {
    // When the main window allows it, as at program end, the close goes ahead.
    if (allowClose_) {
        return true;
    }
    // Otherwise the close becomes a hide, and DataSetRegistry::pointsBoxClosed is called.
    view_.hideBox();
    DataSetRegistry::pointsBoxClosed();
    return false;
}

void PointsBoxLogic::clearTexts() {
    view_.setClickedText("");
    view_.setSelectedText(1, "");
    view_.setSelectedText(2, "");
    view_.setPeakInfoText("");
    view_.setResultDetailText("");
}

void PointsBoxLogic::curGraphChanged() {
    // current() may return null, and every use of p below checks it first.
    const PickedPoint* p = PointPicking::store().current();
    if (p && p->hasClickedPoint) {
        view_.hideBox();
        DataSetRegistry::pointsBoxClosed();
    } else {
        view_.setClickedText("");
    }
    // Points 1 and 2 show the pair stored for the new current graph, or are emptied when unset.
    view_.setSelectedText(1, p && p->pt1Set
                                 ? PointPicking::selectedPointText(p->pt1Time, p->pt1Value)
                                 : std::string());
    view_.setSelectedText(2, p && p->pt2Set
                                 ? PointPicking::selectedPointText(p->pt2Time, p->pt2Value)
                                 : std::string());
    showResult();
}

void PointsBoxLogic::showClickedPoint() {
    double t = 0, v = 0;
    // When no point has been clicked, the field keeps its text.
    if (PointPicking::getClickedPoint(t, v)) {
        view_.setClickedText(PointPicking::clickedPointText(t, v));
    }
}

void PointsBoxLogic::showResult() {
    const PickedPoint* p = PointPicking::store().current();
    // A store entry without a result, or no entry at all, empties both result fields.
    view_.setPeakInfoText(p && p->hasResult ? p->result : std::string());
    view_.setResultDetailText(p && p->hasResult ? p->resultDetail : std::string());
}

void PointsBoxLogic::selectPt(int n) {
    // On failure the person is told to click a data point first, and the field keeps its text.
    if (!PointPicking::copyClickedToPoint(n)) {
        Messages::showMessage(NoClickedPoint);
        return;
    }
    const PickedPoint& p = *PointPicking::store().current();
    // Any n other than 1 shows Point 2.
    view_.setSelectedText(n, n == 1 ? PointPicking::selectedPointText(p.pt1Time, p.pt1Value)
                                    : PointPicking::selectedPointText(p.pt2Time, p.pt2Value));
}

bool PointsBoxLogic::bothPointsSet() {
    double t1 = 0, y1 = 0, t2 = 0, y2 = 0;
    // Only the success flag is used; the four values read are discarded.
    if (PointPicking::getTwoPoints(t1, y1, t2, y2)) {
        return true;
    }
    Messages::showMessage(BothPointsNeeded);
    return false;
}

void PointsBoxLogic::send(long code) {
    // An empty std::function means no sender was given to the constructor.
    if (send_) {
        send_(code);
    } else {
        DataSetRegistry::sendCurGraphMsg(code);
    }
    // Runs after every message, so the fields show whatever result the store holds once the
    // message has been handled.
    showResult();
}

void PointsBoxLogic::deltaT() {
    if (bothPointsSet()) {
        send(GraphMsg::DeltaT);
    }
}

void PointsBoxLogic::deltaY() {
    if (bothPointsSet()) {
        send(GraphMsg::DeltaY);
    }
}

void PointsBoxLogic::avg() {
    if (bothPointsSet()) {
        send(GraphMsg::Average);
    }
}

void PointsBoxLogic::vod2pt() {
    if (bothPointsSet()) {
        send(GraphMsg::Vod2Pt);
    }
}

void PointsBoxLogic::leastSquaresVod() {
    if (bothPointsSet()) {
        send(GraphMsg::VodLR);
    }
}

void PointsBoxLogic::impulsePt1toPt2() {
    if (!bothPointsSet()) {
        return;
    }
    // Yes sends IntegralToBaseline (stop at the first Y = 0), No sends Integral.
    send(userInteraction().askYesNo("Impulse", "Stop at first time Y=0?")
             ? GraphMsg::IntegralToBaseline
             : GraphMsg::Integral);
}

void PointsBoxLogic::zoom() {
    double t = 0, v = 0;
    // ZoomAtPoint needs the clicked point, not Point 1 or Point 2.
    if (!PointPicking::getClickedPoint(t, v)) {
        Messages::showMessage(NoClickedPoint);
        Messages::showMessage(ClickAPointFirst);
        return;
    }
    send(GraphMsg::ZoomAtPoint);
}

void PointsBoxLogic::copy() {
    // The clipboard text joins the store's point information with the current graph's Y units.
    userInteraction().setClipboardText(
        PointPicking::copyPointInfo(DataSetRegistry::curGraphString(GraphString::YUnits)));
    Messages::showMessage(
        "Current point information copied to the clipboard.[nl]It can now be pasted to another "
        "application.");
}
