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
// success is false when both times fall on one location, fewer than two locations are
// usable, the time sum is 0 or the arithmetic fails. samples (optional) gets the count used.
void getSlopeInterceptAverage(DataSet& ds, bool& success, double t1, double t2, long graphNr,
                              double& average, double& slope, double& intercept,
                              long* samples = nullptr);

// Trapezoidal integral of the values over time (ms), one trapezoid spanning removed locations;
// with stopAtBaseline it ends at the first value of 0 or less. baselineEndTime is in ms.
// Reports its failures in message
// boxes ("Error - no points found in current range. ", "Please choose a start time with a
// positive Y value.", "Error - while calculating Integral").
void calculateIntegral2pts(DataSet& ds, long graphNr, double t1, double t2, bool stopAtBaseline,
                           double& result, bool& success, double& baselineEndTime);

// Average of the usable values between the two times (or of the whole recording but its first
// and last two locations), with the first and last location used.
void getAverage(DataSet& ds, long graphNr, double t1, double t2, double& average,
                bool& success, double& x1used, double& x2used, double& y1used,
                double& y2used, bool averageOfAll);

// Raises every dip below the highest distance seen so far, from the start time's location to
// two locations past the stop time's (the two times in either order). checkOrRemove 1 counts,
// 2 counts and moves the points as one edit (DataSet::beginPointEdits). Answers the count;
// a count that fails answers the count reached so far. Moving throws NumberedError when the
// points cannot be stored, after putting the point files back: nothing is moved then.
long removeSpikes(DataSet& ds, long graphNr, double startTime, double stopTime, long nrPtsToMove,
                  int checkOrRemove);

} // namespace TwoPointCalc
