#pragma once

#include <ctime>
#include <string>

// The texts of the test report and the batch table, written once so that the page, the CSV and
// their tests agree on every figure.
namespace ReportTexts {

// Times in the data set's time unit: "0.0000".
std::string timeText(double t);
// Lengths in distance units: "0.000".
std::string lengthText(double length);
// VOD in distance units per second: "0.0".
std::string vodText(double vod);
// Half the width of the 95 % interval, in VOD units: "0.0".
double ciHalfWidth(double low, double high);
// "6100.0 ± 12.3" (a VOD and the half-width of its 95 % interval).
std::string vodWithCiText(double vod, double low, double high);
// R²: "0.00000".
std::string r2Text(double r2);
// Sample speed in Hz as "1 MHz", "250 kHz" or "12345 Hz".
std::string sampleSpeedText(long hz);
// Pre-trigger share in percent: "25 %"; empty for a negative (absent) share.
std::string percentText(long percent);
// "QN2Analyze 0.1.0, report made 2026-12-13 19:05 UTC" (local time of the machine).
std::string footerText(const std::string& version, std::time_t made);

} // namespace ReportTexts
