/*
 * Formats axis limits for the dialog and reads the four limit fields back, stopping at the first
 * field that is not a finite number.
 */
#include "core/graphwindow/AxisLimitFields.h"

#include "core/base/NumberFormat.h"
#include "core/base/SettingsValues.h"

#include <cmath>

namespace AxisLimitFields {

std::string limitText(double value) {
    return formatNumber(value, "#0.0####");
}

bool parse(const std::array<std::string, 4>& fields, std::array<double, 4>& limits,
            std::string& message) {
    static const char* const messages[4] = {
        "Error in minimum X value.", "Error in minimum Y value.", "Error in maximum X value.",
        "Error in maximum Y value."};
    // Values collect in a local array and are copied into limits only after all four pass, so a
    // failure leaves limits as they were and message names the failing field.
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        bool found = false;
        SettingsValues::parseDoubleCheckFound(fields[i], values[i], found);
        // Infinite limits would leave the chart without a scale.
        if (!found || !std::isfinite(values[i])) {
            message = messages[i];
            return false;
        }
    }
    limits = values;
    message.clear();
    return true;
}

} // namespace AxisLimitFields
