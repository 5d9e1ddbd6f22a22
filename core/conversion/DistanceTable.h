#pragma once

#include <vector>

class SetFile;
class RawFileSettings;

// Builds the table that turns a channel's sample values into distances (the length of probe
// consumed, in the length unit of the channel's unit resistance). The builder is chosen by the
// set file's extension: qn2, plr, grd; tvp and tv2 build nothing. Every input is read afresh
// from the set file (and, for the Pellam, from the raw file's settings block) on each call.
class DistanceTable {
public:
    // Binds the data set's set file and raw-file settings; both must outlive this object,
    // which keeps nothing else.
    void setUp(const SetFile& setFile, const RawFileSettings& rawSettings);

    // Builds the table of channel channelNr (1-based; a Quenlo II table always comes from
    // channel 1) into values (resized, indexed from 0 by the sample value) and sets
    // nrValues to its highest index: 4095 for the Quenlo II, 16383 for the other kinds.
    // Throws NumberedError: 3250 for an unknown set-file kind or a unit resistance of 0, the
    // set file's own error for a missing calibration key, 11 or 6 (source "Lookup Table") for
    // an arithmetic fault. On any error, and whenever nothing is built (Tovin, a Pellam of a
    // newer data version), values and nrValues are left exactly as they were passed.
    void makeDistanceTable(long channelNr, std::vector<double>& values, long& nrValues) const;

private:
    void buildQn2DistanceTable(std::vector<double>& values, long& nrValues) const;
    void buildPlmDistanceTableStandard(long channelNr, std::vector<double>& values,
                                       long& nrValues) const;
    void buildPlmDistanceTableWithInputRes(long channelNr, std::vector<double>& values,
                                           long& nrValues) const;
    void buildGrandoDistanceTable(long channelNr, std::vector<double>& values,
                                  long& nrValues) const;
    // Offset of the total-voltage reading in volts: "VTF" when present and within
    // -100000..100000 microvolts, else vf.
    double getVtOffset(long channelNr, double vf) const;
    // Calibrated total voltage in volts at the converter setting "dacVT".
    double getDacTotalVoltage(long channelNr) const;
    // Mean of the readings "VS0" to "VS" + lastIndex.
    double averageVsReadings(long channelNr, long lastIndex) const;
    // Writes main "IPL" = R0 / Ru rounded to a whole number; any failure is ignored.
    void storeInitialProbeLength(double r0, double ru) const;
    // Unit resistance of the channel; 0 throws 3250.
    void checkUnitResistance(long channelNr, double ru) const;

    const SetFile* set_ = nullptr;
    const RawFileSettings* rawSettings_ = nullptr;
};
