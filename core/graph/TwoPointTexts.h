#pragma once

#include <string>

// The result texts of the two-point functions, as the graph window labels them and the points
// box stores them. Times in the data set's time unit, values in distance units.
namespace TwoPointTexts {

// "VOD = " + |slope| x 1000 as "#0.0" + " " + units; "VOD = ?" for equal times. The times are in
// the axis's unit, which is timeMultiplier ms (1 unless the set rescales its time axis); the
// slope is taken per ms.
std::string twoPointVodText(double t1, double d1, double t2, double d2, const std::string& vodUnits,
                         double timeMultiplier = 1);
// The two-point VOD in distance units per second (always positive); false for equal times.
bool twoPointVod(double t1, double d1, double t2, double d2, double& vod,
                 double timeMultiplier = 1);
// slope x 1000 as "#0.0" + " " + units, keeping the sign.
std::string regressionVodText(double slopePerMs, const std::string& vodUnits);
// "T = " + (t2 - t1) as "0.0000" + " " + time units.
std::string deltaTText(double t1, double t2, const std::string& timeUnits);
// "Y = " + (y2 - y1) as "0.0000" + " " + Y units.
std::string deltaYText(double y1, double y2, const std::string& yUnits);
// "Average from (x1 ms,y1) to (x2 ms,y2) = average"; x1 and x2 in ms.
std::string averageText(double x1, double y1, double x2, double y2, double average);
extern const char* const AverageFailed;
// "Integral = " + result as "0.000000" + " " + units (Y unit + " * ms"), with the end time
// (in ms) when the integral stopped at the baseline.
std::string integralText(double result, const std::string& units, bool stoppedAtBaseline,
                      double endTime);
extern const char* const SubGraphsOnly;

} // namespace TwoPointTexts
