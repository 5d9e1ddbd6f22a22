// The codes are stored in settings and plot files and sent by the points box: their numbers
// must never change.
#include "core/graph/GraphCodes.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs a code with the literal number it must keep, and the name only labels a failure.
// Only the listed codes are checked, so a new code needs its own row. Numbers repeat across
// groups: 43, 44 and 45 are both message and annotation codes, so the test does not require codes
// to be distinct.
TEST(GraphCodes, NumbersStayFixed) {
    const struct {
        const char* name;
        // Held as long so one table can take codes from all five groups.
        long code;
        long number;
    } codes[] = {
        {"NormalMouse", GraphMsg::NormalMouse, 1},
        {"ZoomGraph", GraphMsg::ZoomGraph, 2},
        {"ShowDataValue", GraphMsg::ShowDataValue, 3},
        {"DrawArrow", GraphMsg::DrawArrow, 4},
        {"UnzoomGraph", GraphMsg::UnzoomGraph, 5},
        {"DrawLine", GraphMsg::DrawLine, 6},
        {"PrintGraph", GraphMsg::PrintGraph, 7},
        {"DrawText", GraphMsg::DrawText, 8},
        {"CalcVOD", GraphMsg::CalcVOD, 9},
        {"ShowDelay", GraphMsg::ShowDelay, 10},
        {"RebuildYAxisTitle", GraphMsg::RebuildYAxisTitle, 43},
        {"RestoreNormal", GraphMsg::RestoreNormal, 44},
        {"TakeFocus", GraphMsg::TakeFocus, 45},
        {"Vod2Pt", GraphMsg::Vod2Pt, 61},
        {"VodLR", GraphMsg::VodLR, 62},
        {"DeltaT", GraphMsg::DeltaT, 63},
        {"DeltaY", GraphMsg::DeltaY, 64},
        {"Average", GraphMsg::Average, 65},
        {"Integral", GraphMsg::Integral, 66},
        {"IntegralToBaseline", GraphMsg::IntegralToBaseline, 68},
        {"ZoomAtPoint", GraphMsg::ZoomAtPoint, 73},
        {"XMin", GraphValue::XMin, 201},
        {"XMax", GraphValue::XMax, 202},
        {"YMin", GraphValue::YMin, 203},
        {"YMax", GraphValue::YMax, 204},
        {"Channel", GraphValue::Channel, 211},
        {"MainTitle", GraphString::MainTitle, 222},
        {"SubTitle", GraphString::SubTitle, 223},
        {"XAxisTitle", GraphString::XAxisTitle, 224},
        {"YAxisTitle", GraphString::YAxisTitle, 225},
        {"EventTitle", GraphString::EventTitle, 226},
        {"YUnits", GraphString::YUnits, 227},
        {"Text", AnnotationType::Text, 0},
        {"ArrowHead", AnnotationType::ArrowHead, 37},
        {"LineStartThin", AnnotationType::LineStartThin, 38},
        {"LineStartMedium", AnnotationType::LineStartMedium, 43},
        {"LineStartThick", AnnotationType::LineStartThick, 44},
        {"LineEnd", AnnotationType::LineEnd, 45},
        {"Thin", LineThickness::Thin, 13},
        {"Medium", LineThickness::Medium, 14},
        {"Thick", LineThickness::Thick, 15},
    };
    // Every row runs the same EXPECT_EQ, so SCOPED_TRACE puts the row's name on any failure to
    // show which code moved.
    for (const auto& c : codes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, c.number);
    }
}

} // namespace
