#pragma once

#include <string>

enum class CustomFileKind { RemovedPoints, MovedPointsFirst, MovedPointsSecond, FolderSettings };

// Typed access to one set file and the names of the files derived from its path. Nothing of
// the file is cached: every accessor reads or writes the file at once. Typed reads throw
// NumberedError with the source "Set File Object" and a description ending in the section
// name followed directly by the key name; the "WithDefault" methods never throw.
class SetFile {
public:
    static std::string sChannelSection(int channel);
    static std::string sEventSection(int eventNr);

    void Setup(const std::string& setFilePath);
    // Answers whether the file exists.
    bool SetupWithCheck(const std::string& setFilePath);
    const std::string& sSetFileName() const { return path_; }
    // The last three characters of the path ("qn2", "plr", ...).
    std::string sFileExtension() const;
    // The file name with its extension replaced by nothing: "test." for /data/test.qn2.
    std::string sGetNameNoPathNoExtDotAtEnd() const;
    // Names of the point files of event graph N and of the folder settings file. Throws 3001
    // for N above 300; the removed-point name of N = 300 is empty.
    std::string sCustomFileName(CustomFileKind kind, int eventNr) const;
    std::string sRawFileName() const;
    std::string sCompressedFileName() const;
    // Plot file of event graph N (three digits); N = 0 is the temporary plot file.
    std::string sPlotFileName(int eventNr) const;
    // The hidden file beside the set file that writers lock while they change the data set.
    std::string sLockFileName() const;
    // True when path is, by file identity (device and inode, links followed), one of the data
    // set's own files: set file, raw and compressed data, point files, plot files, folder
    // settings or lock file. False when path does not exist.
    bool bIsOwnFile(const std::string& path) const;

    // Typed accessors over any section.
    std::string sCurSetStr(const std::string& section, const std::string& key) const;
    // Rounds a fraction to the nearest integer, halves to even. Throws 3242.
    long lGetSetLongInt(const std::string& section, const std::string& key) const;
    // 16-bit value. Throws 3246 for any failure, the absent key included.
    int wGetIntInCurSet(const std::string& section, const std::string& key) const;
    // Throws 3242 when absent, 3245 when not a number.
    double dGetSetDouble(const std::string& section, const std::string& key) const;
    // rdValue is left unchanged when not found.
    void GetSetDoubleCheckFound(const std::string& section, const std::string& key, double& rdValue,
                                bool& rbFound) const;
    bool bIsSettingTrue(const std::string& section, const std::string& key) const;
    // Add one and store; an absent or unusable value, or the type's maximum, restarts at 1.
    long lRead_Increment_Return(const std::string& section, const std::string& key) const;
    int wRead_Increment_Return(const std::string& section, const std::string& key) const;
    // Under the set file's lock (FileLock); answers whether the value was written.
    bool WriteStrInCurSet(const std::string& section, const std::string& key,
                          const std::string& text) const;

    // Main section "settings".
    std::string sGetMainStr(const std::string& key) const;
    void WriteMainStr(const std::string& key, const std::string& text) const;
    int wMainInt(const std::string& key) const;
    long lMainLongWithDefault(const std::string& key, long defaultValue) const;
    int wNrChannels() const;
    // "FileComment" with its line breaks restored; empty when absent.
    std::string sComment() const;

    // Channel sections ("Channel" + n).
    long lChannelLong(int channel, const std::string& key) const;
    double dGetChannelDouble(int channel, const std::string& key) const;
    std::string sGetChannelStr(int channel, const std::string& key) const;
    long lChannelLongWithDefault(int channel, const std::string& key, long defaultValue) const;
    double dChannelDoubleWithDefault(int channel, const std::string& key,
                                     double defaultValue) const;
    void WriteChannelStr(int channel, const std::string& key, const std::string& text) const;

    // Event sections ("Event" + N).
    long lEventLongWithDefault(int eventNr, const std::string& key, long defaultValue) const;

    // Product checks on "DataCollector"; they throw 3242 when the key is absent.
    bool bIsGrando() const;
    bool bIsPellam() const;
    bool bIsTovin() const;
    bool bIsVODchannel(int) const { return true; }
    bool bSkipChannel(int) const { return false; }
    // Section of a channel in a folder settings file: "Serial Number" + "_C" + channel.
    std::string sDirFileChannelSection_plrFile(const std::string& channel) const;

private:
    std::string path_;
};
