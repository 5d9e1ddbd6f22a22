#pragma once

#include "core/base/Services.h"

#include <ctime>

// The moment the machine's own clock shows that date and time, whatever its time zone.
inline std::time_t localTimeAt(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The services in force with their clock stopped at when.
inline Services clockStoppedAt(std::time_t when) {
    Services s = services();
    s.now = [when] { return when; };
    return s;
}
