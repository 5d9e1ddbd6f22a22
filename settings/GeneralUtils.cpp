/*
 * Small helpers for messages, free disk space, waiting and window placement; the message and wait
 * helpers go through userInteraction so window events keep running.
 */
#include "settings/GeneralUtils.h"

#include "settings/UserInteraction.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

namespace {

// Local time of day in seconds, from 0 to 86399.
long secondsOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

} // namespace

namespace GeneralUtils {

std::string sNlToLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // E.g. "a[nl]b" gives "a", CR LF, "b"; other text is copied unchanged.
        if (text.compare(i, 4, "[nl]") == 0) {
            out += "\r\n";
            i += 4;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void ShowTitledMessage(const std::string& title, const std::string& text) {
    userInteraction().showMessage(title, sNlToLineBreaks(text));
}

long lDiskFreeMegabytes(const std::string& folder) {
    std::error_code ec;
    const auto info = std::filesystem::space(folder, ec);
    if (ec) {
        return 0;
    }
    // Whole MiB, truncated: 1572864 free bytes give 1.
    return static_cast<long>(info.available / 1048576u);
}

void WaitSeconds(int n) {
    const long start = secondsOfDay();
    for (;;) {
        long elapsed = secondsOfDay() - start;
        // Passing midnight makes the difference negative, and adding a day's seconds keeps
        // counting, e.g. going from 86398 to 2 gives 4.
        if (elapsed < 0) {
            elapsed += 86400;
        }
        // The wait must pass strictly more than n seconds, so WaitSeconds(0) returns once the
        // clock second changes.
        if (elapsed > n) {
            return;
        }
        userInteraction().processEvents();
        // The clock is polled every 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

double dMinOf(double a, double b) {
    return a < b ? a : b;
}

void CentreFormInParent(int parentInnerWidth, int parentInnerHeight, int width, int height,
                        int& rLeft, int& rTop) {
    // E.g. a 300 by 201 window in an 800 by 600 area gives left 250 and top 199; a window larger
    // than the parent gives negative values.
    rTop = (parentInnerHeight - height) / 2;
    rLeft = (parentInnerWidth - width) / 2;
}

} // namespace GeneralUtils
