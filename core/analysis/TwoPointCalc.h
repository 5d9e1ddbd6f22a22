#pragma once

#include <string>

class DataSet;

// Calculations over the samples of a graph between two times (in the data set's time unit):
// least-squares VOD, the integral, the average and the removal of negative distance changes.
// Removed locations are skipped and moved locations use their moved values when the graph's
// section counts any ("Removed", "Moved").
namespace TwoPointCalc {

// Least squares of distance over time for every usable location between the two times (sums
// in location order). Times in, in the data set's time unit; slope in distance units per ms
// whatever unit the time axis shows, intercept in distance units at 0 ms.
// rbSuccess is false when both times fall on one location, fewer than two locations are
// usable, the time sum is 0 or the arithmetic fails. rlSamples (optional) gets the count used.
void GetSlopeInterceptAverage(DataSet& ds, bool& rbSuccess, double t1, double t2, long graphNr,
                              double& rdAverage, double& rdSlope, double& rdIntercept,
                              long* rlSamples = nullptr);

// Trapezoidal integral of the values over time (ms), one trapezoid spanning removed locations;
// with stopAtBaseline it ends at the first value of 0 or less. rdBaselineEndTime is in ms.
// Reports its failures in message
// boxes ("Error - no points found in current range. ", "Please choose a start time with a
// positive Y value.", "Error - while calculating Integral").
void CalculateIntegral2pts(DataSet& ds, long graphNr, double t1, double t2, bool stopAtBaseline,
                           double& rdResult, bool& rbSuccess, double& rdBaselineEndTime);

// Average of the usable values between the two times (or of the whole recording but its first
// and last two locations), with the first and last location used.
void GetAverage(DataSet& ds, long graphNr, double t1, double t2, double& rdAverage,
                bool& rbSuccess, double& rdX1used, double& rdX2used, double& rdY1used,
                double& rdY2used, bool averageOfAll);

// Raises every dip below the highest distance seen so far, from the start time's location to
// two locations past the stop time's (the two times in either order). checkOrRemove 1 counts,
// 2 counts and moves the points as one edit (DataSet::BeginPointEdits). Answers the count;
// a count that fails answers the count reached so far. Moving throws NumberedError when the
// points cannot be stored, after putting the point files back: nothing is moved then.
long RemoveSpikes(DataSet& ds, long graphNr, double startTime, double stopTime, long nrPtsToMove,
                  int checkOrRemove);

} // namespace TwoPointCalc
