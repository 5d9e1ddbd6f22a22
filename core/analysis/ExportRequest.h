#pragma once

#include <string>

class DataSet;

// Checks of an export asked for from outside the windows (the qn2 tool): times typed as text,
// the graph and the range. Each check answers an empty text when all is well, else what is
// wrong, in words fit for the person who typed it. Times are in the data set's time unit.
namespace ExportRequest {

// A finite decimal number ("12.5", "-3e-2"); blanks around it are allowed, nothing else.
bool parseTime(const std::string& text, double& time);
// The two times must differ and come in order.
std::string timeOrderProblem(double from, double to);
// The graph must exist in the data set and not be deleted.
std::string graphProblem(const DataSet& data, long graphNr);
// Both times must lie within the recording: between the times of the first and the last
// plotted location, give or take half a sample interval.
std::string rangeProblem(const DataSet& data, double from, double to);
// The graph's own range: the whole recording for a channel graph, the stored start and end
// times for a sub-graph. Throws NumberedError when they cannot be read.
void graphRange(const DataSet& data, long graphNr, double& from, double& to);

} // namespace ExportRequest
