#pragma once

#include "core/base/Services.h"

#include <ctime>

// That date and time as calendar fields, as a clock reading is broken down.
inline std::tm calendarTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The moment the machine's own clock shows that date and time, whatever its time zone.
inline std::time_t localTimeAt(int year, int month, int day, int hour, int minute, int second) {
    std::tm local = calendarTime(year, month, day, hour, minute, second);
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The services in force with their clock stopped at when.
inline Services clockStoppedAt(std::time_t when) {
    Services s = services();
    s.now = [when] { return when; };
    return s;
}
