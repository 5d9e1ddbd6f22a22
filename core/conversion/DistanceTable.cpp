/*
 * Turns a set file's calibration values into a table that gives a distance for each raw sample
 * value. makeDistanceTable requires setUp to have bound the set file and raw settings, picks a
 * builder by the set file's extension and, for plr, by its "DV" value, and hands over the built
 * table only on success. Each builder reads its keys, derives a few constants, then fills every
 * index by clamping a voltage and turning it into a resistance and a distance. The arithmetic goes
 * through Checked, so a non-finite result or a division by zero throws a NumberedError naming the
 * channel. The qn2 builder reuses its last table per thread when its eight derived inputs are
 * unchanged, and the plr builders also write the main key "IPL".
 */
#include "core/conversion/DistanceTable.h"

#include "core/base/ErrorSource.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/SetFile.h"
#include "core/rawdata/RawFileSettings.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Stands in for the maker's web address in the newer-version message.
const char* const kMakerWebSite = "the maker's web site";

// Highest sample values: 4096 entries for qn2, 16384 for the others.
constexpr long kQn2HighestIndex = 4095;
constexpr long kOtherHighestIndex = 16383;

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Arithmetic that raises the numbered run-time faults: a division by zero raises 11 (0 / 0
// raises 6, overflow), a result that is not a finite number raises 6. Infinities are
// caught where they arise, so that one cannot vanish in a later division and leave a wrong
// but finite table.
class Checked {
public:
    // The channel is used only in the fault text.
    explicit Checked(long channel) : channel_(channel) {}

    // Inline: a table of 16,384 entries makes a dozen checks per entry.
    __attribute__((always_inline)) double operator()(double value, const char* what) const {
        // isfinite is false for both infinities and NaN, so either is reported as NotFinite.
        if (__builtin_expect(!std::isfinite(value), 0)) {
            fault(Fault::NotFinite, what);
        }
        return value;
    }

    // Both operands are checked before b is tested, so an infinite a is reported as not finite
    // even when b is 0.
    __attribute__((always_inline)) double div(double a, double b, const char* what) const {
        (*this)(a, what);
        (*this)(b, what);
        if (__builtin_expect(b == 0, 0)) {
            fault(a == 0 ? Fault::ZeroByZero : Fault::ByZero, what);
        }
        return (*this)(a / b, what);
    }

private:
    enum class Fault { NotFinite, ZeroByZero, ByZero };

    [[noreturn]] __attribute__((noinline, cold)) void fault(Fault kind, const char* what) const {
        // Division by zero maps to DivisionByZero, while 0 / 0 and a non-finite value both map to
        // Overflow; the message starts with that number's text.
        const ErrorNumber number =
            kind == Fault::ByZero ? ErrorNumber::DivisionByZero : ErrorNumber::Overflow;
        const std::string detail =
            kind == Fault::NotFinite    ? std::string(what) + " is not a finite number"
            : kind == Fault::ZeroByZero ? std::string("0 / 0 in ") + what
                                        : std::string("division by zero in ") + what;
        throw NumberedError(number, ErrorSource::LookupTable,
                            std::string(errorNumberText(number)) +
                                " while building the lookup table for channel " +
                                std::to_string(channel_) + ": " + detail);
    }

    long channel_;
};

} // namespace

void DistanceTable::setUp(const SetFile& setFile, const RawFileSettings& rawSettings) {
    set_ = &setFile;
    rawSettings_ = &rawSettings;
}

void DistanceTable::makeDistanceTable(long channelNr, std::vector<double>& values,
                                      long& nrValues) const {
    // Checked before any set-file read, so a missing setUp throws ObjectNotSet rather than reading
    // through a null pointer.
    if (set_ == nullptr || rawSettings_ == nullptr) {
        throw NumberedError(ErrorNumber::ObjectNotSet, ErrorSource::LookupTable,
                            "The lookup table was used before its Setup");
    }
    // Built aside and handed over only when complete, so that a failed build leaves the
    // caller's table as it was.
    std::vector<double> table;
    long highest = 0;
    // Compared in lower case, so "QN2" and "qn2" choose the same builder.
    const std::string ext = lowerCase(set_->fileExtension());
    if (ext == "qn2") {
        buildQn2DistanceTable(table, highest);
    } else if (ext == "tvp" || ext == "tv2") {
        // tvp and tv2 sets build nothing; values and nrValues keep what the caller passed.
        return;
    } else if (ext == "plr") {
        // A missing "DV" counts as 1. DV 2, 3 or 6 takes the input-resistance builder, DV 1, 4, 5
        // or any value below 1 takes the standard one, and DV 7 or more only shows the message.
        const long dv = set_->mainLongWithDefault("DV", 1);
        if (dv > 6) {
            Messages::showMessage(std::string("This data set was downloaded by a version of the "
                                              "Pellam software that is newer than this version.") +
                                  "[nl]Please obtain the newest version of the software from " +
                                  kMakerWebSite);
            return;
        }
        if (dv == 2 || dv == 3 || dv == 6) {
            buildPlmDistanceTableWithInputRes(channelNr, table, highest);
        } else {
            buildPlmDistanceTableStandard(channelNr, table, highest);
        }
    } else if (ext == "grd") {
        buildGrandoDistanceTable(channelNr, table, highest);
    } else {
        throw NumberedError(ErrorNumber::LookupTableNotCreated, ErrorSource::SetFile,
                            "Cannot create lookup table for channel " + std::to_string(channelNr));
    }
    // The swap hands over the new table; the caller's old contents end up in the local vector and
    // are freed with it.
    values.swap(table);
    nrValues = highest;
}

void DistanceTable::checkUnitResistance(long channelNr, double ru) const {
    if (ru == 0) {
        throw NumberedError(ErrorNumber::LookupTableNotCreated, ErrorSource::SetFile,
                            "Cant analyze VOD settings for channel " + std::to_string(channelNr));
    }
}

// A missing or unreadable "VTF" (a NumberedError) falls back to vf, while other exceptions pass
// on. "VTF" 2500 gives 0.0025 V; 200000 is out of range and gives vf.
double DistanceTable::getVtOffset(long channelNr, double vf) const {
    long vtf = 0;
    try {
        vtf = set_->channelLong(channelNr, "VTF");
    } catch (const NumberedError&) {
        return vf;
    }
    if (vtf < -100000 || vtf > 100000) {
        return vf;
    }
    return vtf * 0.000001;
}

// Averages lastIndex + 1 readings: lastIndex 7 averages "VS0" to "VS7".
double DistanceTable::averageVsReadings(long channelNr, long lastIndex) const {
    double sum = 0;
    for (long i = 0; i <= lastIndex; ++i) {
        sum += set_->channelLong(channelNr, "VS" + std::to_string(i));
    }
    return sum / (lastIndex + 1);
}

double DistanceTable::getDacTotalVoltage(long channelNr) const {
    const long d = set_->channelLong(channelNr, "dacVT");
    const long r = d % 4; // the remainder takes the sign of the dividend
    // "dacVT" 8 reads "VT8" directly; "dacVT" 6 gives r 2 and b 4, so the result lies halfway
    // between "VT4" and "VT8", divided by 100000.
    if (r == 0) {
        return set_->channelLong(channelNr, "VT" + std::to_string(d)) / 100000.0;
    }
    const long b = (d / 4) * 4;
    const double lo = static_cast<double>(set_->channelLong(channelNr, "VT" + std::to_string(b)));
    const double hi =
        static_cast<double>(set_->channelLong(channelNr, "VT" + std::to_string(b + 4)));
    return (lo + (hi - lo) * r / 4) / 100000;
}

// Nothing is written when ru is 0 or R0 / Ru is not finite, and any standard exception from the
// write is dropped. R0 125.4 and Ru 0.5 give 250.8, stored as "251".
void DistanceTable::storeInitialProbeLength(double r0, double ru) const {
    try {
        if (ru == 0) {
            return;
        }
        const double length = r0 / ru;
        if (!std::isfinite(length)) {
            return;
        }
        double whole = std::round(length); // halves away from zero
        if (whole == 0) {
            whole = 0; // no "-0"
        }
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", whole);
        set_->writeMainStr("IPL", buf);
    } catch (const std::exception&) {
        // The initial probe length is a convenience: the table is built without it.
    }
}

void DistanceTable::buildQn2DistanceTable(std::vector<double>& values, long& nrValues) const {
    const long ch = 1; // the Quenlo II has one VOD channel
    const Checked c(ch);
    const double vf = set_->channelLong(ch, "VF") * 0.000001;
    const double rp = set_->channelLong(ch, "RP") * 0.001;
    const double rsrf = set_->channelLong(ch, "RSRF") * 0.001;
    double sumVT = 0;
    double sumVS = 0;
    // Sixteen "VT" and sixteen "VS" readings; each sum is divided by 16 below to give the mean.
    for (int i = 0; i <= 15; ++i) {
        sumVT += set_->channelLong(ch, "VT" + std::to_string(i));
        sumVS += set_->channelLong(ch, "VS" + std::to_string(i));
    }
    const double kvt = set_->channelLong(ch, "KVT") * 0.000001;
    const double offset = getVtOffset(ch, vf);
    const double vt = c.div(c((5.0 / 16383) * (sumVT / 16) - offset, "Vt"), kvt, "Vt / Kvt");
    const double kvs = set_->channelLong(ch, "KVS") * 0.000001;
    const double vs0 = c(c.div((sumVS / 16) * 5 / 16383, kvs, "Vs0 / Kvs") - vf, "Vs0");
    // vx0 is x at the starting reading; the table's distance is exactly 0 there.
    const double vx0 = c.div(c(rsrf * vs0 - rp * vt, "Vx0"), rsrf - rp, "Vx0 / (Rsrf - Rp)");
    const double ru = set_->getChannelDouble(ch, "Unit resistance");
    checkUnitResistance(ch, ru);
    const double scale = c.div(rsrf, ru, "Rsrf / Ru");
    const double start = c.div(vx0, c(vt - vx0, "Vt - Vx0"), "Vx0 / (Vt - Vx0)");

    // The table is a function of these eight numbers alone: the last one built is kept, as the
    // sets of one recorder share their calibration (and a set opened again has the same).
    using Key = std::array<double, 8>;
    struct Last {
        Key key{};
        std::vector<double> table;
    };
    // thread_local gives each thread its own last table, so threads never share or lock it.
    thread_local Last last;
    const Key key{kvs, vf, rsrf, rp, vt, vx0, scale, start};
    // The key is compared byte by byte, so +0 and -0 differ and only cost a rebuild; a hit copies
    // the cached table and leaves it cached.
    if (!last.table.empty() && std::memcmp(last.key.data(), key.data(), sizeof(Key)) == 0) {
        values = last.table;
        nrValues = kQn2HighestIndex;
        return;
    }

    std::vector<double> table(kQn2HighestIndex + 1);
    for (long j = 0; j <= kQn2HighestIndex; ++j) {
        const double vs = c(c.div(j * 5.0 / 4095, kvs, "Vs / Kvs") - vf, "Vs");
        double x = c.div(c(rsrf * vs - rp * vt, "x"), rsrf - rp, "x / (Rsrf - Rp)");
        // Capping x at vx0 makes every sample at or above the starting reading give start - start,
        // a distance of exactly 0.
        if (x >= vx0) {
            x = vx0;
        }
        // Just below Vt keeps Vt - x from being 0 or negative; a negative x becomes a small
        // positive one.
        if (x >= vt) {
            x = vt * 0.99999;
        }
        if (x < 0) {
            x = 0.000001;
        }
        table[j] =
            c(scale * c(start - c.div(x, c(vt - x, "Vt - x"), "x / (Vt - x)"), "R"), "distance");
    }
    // Stored only after every entry passed its checks, so a build that throws keeps the previous
    // cache.
    last.key = key;
    last.table = table;
    values.swap(table);
    nrValues = kQn2HighestIndex;
}

void DistanceTable::buildPlmDistanceTableStandard(long channelNr, std::vector<double>& values,
                                                  long& nrValues) const {
    const Checked c(channelNr);
    std::vector<double> table(kOtherHighestIndex + 1);
    const double vsfm = set_->channelLong(channelNr, "VSFM") * 0.000001;
    const double vskm = set_->channelLong(channelNr, "VSKM") / 1000000.0;
    const double vtot = c(set_->getChannelDouble(channelNr, "VT") * 0.000001, "VT");
    const double rsrf = set_->channelLong(channelNr, "RSRF") * 0.001;
    const double vinit = c((averageVsReadings(channelNr, 7) * 5 / 16383 - vsfm) * vskm, "Vinit");
    const double ru = set_->getChannelDouble(channelNr, "Unit resistance");
    checkUnitResistance(channelNr, ru);
    // R0 is the resistance at the starting reading; each entry below is (R0 - R) / Ru.
    const double r0 = c.div(c(rsrf * vinit, "R0"), c(vtot - vinit, "VT - Vinit"), "R0");
    storeInitialProbeLength(r0, ru);
    const double perUnit = c.div(1, ru, "1 / Ru");

    for (long i = 0; i <= kOtherHighestIndex; ++i) {
        double v = c.div(vsfm + i * 5.0 / 16383, vskm, "V / Vskm");
        // Clamping V at Vinit, and R at R0 below, keeps R0 - R at 0 or above; V just below VT
        // keeps VT - V from being 0.
        if (v >= vinit) {
            v = vinit;
        }
        if (v >= vtot) {
            v = vtot * 0.999;
        }
        double r = c(c.div(v, c(vtot - v, "VT - V"), "V / (VT - V)") * rsrf, "R");
        if (r > r0) {
            r = r0;
        }
        table[i] = c((r0 - r) * perUnit, "distance");
    }
    values.swap(table);
    nrValues = kOtherHighestIndex;
}

void DistanceTable::buildPlmDistanceTableWithInputRes(long channelNr,
                                                      std::vector<double>& values,
                                                      long& nrValues) const {
    const Checked c(channelNr);
    std::vector<double> table(kOtherHighestIndex + 1);
    const double vsfm = set_->channelLong(channelNr, "VSFM") * 0.000001;
    double ks = set_->channelLong(channelNr, "VSKM") / 1000000.0;
    // A "VSKM" factor outside 0.9 to 1.1 is replaced by 1.
    if (ks > 1.1 || ks < 0.9) {
        ks = 1.0;
    }
    const double rmcp = set_->channelLong(channelNr, "MC_RP") / 1000.0;
    const double rin = static_cast<double>(set_->channelLong(channelNr, "MC_RIN"));
    const double vtot = c(set_->getChannelDouble(channelNr, "VT") * 0.000001, "VT");
    const double rsrf = set_->channelLong(channelNr, "RSRF") * 0.001;
    const bool metres = lowerCase(set_->getMainStr("Length unit for unit resistance")) == "m";

    bool found = false;
    double perMetre = 0;
    // The raw file's unit resistance per metre is preferred to the set file's; a value above 16000
    // is still used after the message.
    rawSettings_->plmUnitResPerMetre(found, perMetre);
    double ru = 0;
    if (found) {
        if (perMetre > 16000) {
            Messages::showMessage("Error - resistance not set when file was downloaded.");
        }
        ru = metres ? perMetre : perMetre / 3.280839895;
    } else {
        ru = set_->getChannelDouble(channelNr, "Unit resistance");
    }
    checkUnitResistance(channelNr, ru);

    // The starting reading and every table index go through the same two steps, reading to volts
    // and volts to resistance, so all pass the same checks.
    const auto voltage = [&](double reading) {
        return c.div(c(reading * 5 / 16383 - vsfm, "V"), ks, "V / Ks");
    };
    const auto resistance = [&](double v) {
        const double first = c.div(vtot, v, "VT / V");
        const double inner =
            c.div(c(rsrf * c(1 - c.div(2.5, v, "2.5 / V"), "1 - 2.5 / V") + rin, "Rsrf term"), rin,
                  "/ Rin");
        const double denominator = c(first - inner, "R denominator");
        return c(c.div(rsrf, denominator, "Rsrf / denominator") - rmcp, "R");
    };

    const double vinit = voltage(averageVsReadings(channelNr, 7));
    const double r0 = resistance(vinit);
    storeInitialProbeLength(r0, ru);
    const double perUnit = c.div(1, ru, "1 / Ru");

    for (long i = 0; i <= kOtherHighestIndex; ++i) {
        double r = resistance(voltage(static_cast<double>(i)));
        // Capping at R0 keeps R0 - R, and so the distance's numerator, at 0 or above.
        if (r > r0) {
            r = r0;
        }
        table[i] = c((r0 - r) * perUnit, "distance");
    }
    values.swap(table);
    nrValues = kOtherHighestIndex;
}

void DistanceTable::buildGrandoDistanceTable(long channelNr, std::vector<double>& values,
                                             long& nrValues) const {
    const Checked c(channelNr);
    std::vector<double> table(kOtherHighestIndex + 1);
    // "SelectCode" picks which "KS" and "VFS" pair is read: code 2 reads "KS2" and "VFS2".
    const long code = set_->channelLong(channelNr, "SelectCode");
    const double ks = set_->channelLong(channelNr, "KS" + std::to_string(code)) / 1000000.0;
    const double vfs = set_->channelLong(channelNr, "VFS" + std::to_string(code)) * 0.000001;
    const double vtot = c(getDacTotalVoltage(channelNr), "Vtot");
    const double rsrf = set_->channelLong(channelNr, "RSRF") / 1000.0;
    // Sixteen readings here, "VS0" to "VS15".
    const double vinit =
        c(c.div(averageVsReadings(channelNr, 15) * 5 / 16383, ks, "Vinit / Ks") - vfs, "Vinit");
    const double ru = set_->getChannelDouble(channelNr, "Unit resistance");
    checkUnitResistance(channelNr, ru);
    const double scale = c.div(rsrf, ru, "Rsrf / Ru");
    const double start = c.div(vinit, c(vtot - vinit, "Vtot - Vinit"), "Vinit / (Vtot - Vinit)");
    // The voltage step per sample value is worked out once, outside the loop.
    const double step = c.div(5.0 / 16383, ks, "(5 / 16383) / Ks");

    for (long i = 0; i <= kOtherHighestIndex; ++i) {
        double v = c(step * i - vfs, "V");
        // At V = Vinit the distance is exactly start - start, 0; below, V just under Vtot keeps
        // Vtot - V from being 0.
        if (v >= vinit) {
            v = vinit;
        }
        if (v >= vtot) {
            v = vtot * 0.999;
        }
        table[i] = c(c(start - c.div(v, c(vtot - v, "Vtot - V"), "V / (Vtot - V)"), "R") * scale,
                     "distance");
    }
    values.swap(table);
    nrValues = kOtherHighestIndex;
}
