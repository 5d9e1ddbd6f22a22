#pragma once

#include <string>

enum class CustomFileKind { RemovedPoints, MovedPointsFirst, MovedPointsSecond, FolderSettings };

// Typed access to one set file and the names of the files derived from its path. Nothing of
// the file is cached: every accessor reads or writes the file at once. Typed reads throw
// NumberedError with the source "Set File Object" and a description ending in the section
// name followed directly by the key name; the "WithDefault" methods never throw.
class SetFile {
public:
    static std::string channelSection(int channel);
    static std::string eventSection(int eventNr);

    void setUp(const std::string& setFilePath);
    // Answers whether the file exists.
    bool setupWithCheck(const std::string& setFilePath);
    const std::string& setFileName() const { return path_; }
    // The last three characters of the path ("qn2", "plr", ...).
    std::string fileExtension() const;
    // The file name with its extension replaced by nothing: "test." for /data/test.qn2.
    std::string getNameNoPathNoExtDotAtEnd() const;
    // Names of the point files of event graph N and of the folder settings file. Throws 3001
    // for N above 300; the removed-point name of N = 300 is empty.
    std::string customFileName(CustomFileKind kind, int eventNr) const;
    std::string rawFileName() const;
    std::string compressedFileName() const;
    // Plot file of event graph N (three digits); N = 0 is the temporary plot file.
    std::string plotFileName(int eventNr) const;
    // The hidden file beside the set file that writers lock while they change the data set.
    std::string lockFileName() const;
    // True when path is, by file identity (device and inode, links followed), one of the data
    // set's own files: set file, raw and compressed data, point files, plot files, folder
    // settings or lock file. False when path does not exist.
    bool isOwnFile(const std::string& path) const;

    // Typed accessors over any section.
    std::string curSetStr(const std::string& section, const std::string& key) const;
    // Rounds a fraction to the nearest integer, halves to even. Throws 3242.
    long getSetLongInt(const std::string& section, const std::string& key) const;
    // 16-bit value. Throws 3246 for any failure, the absent key included.
    int getIntInCurSet(const std::string& section, const std::string& key) const;
    // Throws 3242 when absent, 3245 when not a number.
    double getSetDouble(const std::string& section, const std::string& key) const;
    // value is left unchanged when not found.
    void getSetDoubleCheckFound(const std::string& section, const std::string& key, double& value,
                                bool& found) const;
    bool isSettingTrue(const std::string& section, const std::string& key) const;
    // Add one and store; an absent or unusable value, or the type's maximum, restarts at 1.
    long readIncrementReturn(const std::string& section, const std::string& key) const;
    int readIncrementReturn16(const std::string& section, const std::string& key) const;
    // Under the set file's lock (FileLock); answers whether the value was written.
    bool writeStrInCurSet(const std::string& section, const std::string& key,
                          const std::string& text) const;

    // Main section "settings".
    std::string getMainStr(const std::string& key) const;
    void writeMainStr(const std::string& key, const std::string& text) const;
    int mainInt(const std::string& key) const;
    long mainLongWithDefault(const std::string& key, long defaultValue) const;
    int nrChannels() const;
    // "FileComment" with its line breaks restored; empty when absent.
    std::string comment() const;

    // Channel sections ("Channel" + n).
    long channelLong(int channel, const std::string& key) const;
    double getChannelDouble(int channel, const std::string& key) const;
    std::string getChannelStr(int channel, const std::string& key) const;
    long channelLongWithDefault(int channel, const std::string& key, long defaultValue) const;
    double channelDoubleWithDefault(int channel, const std::string& key,
                                     double defaultValue) const;
    void writeChannelStr(int channel, const std::string& key, const std::string& text) const;

    // Event sections ("Event" + N).
    long eventLongWithDefault(int eventNr, const std::string& key, long defaultValue) const;

    // Product checks on "DataCollector"; they throw 3242 when the key is absent.
    bool isGrando() const;
    bool isPellam() const;
    bool isTovin() const;
    bool isVodChannel(int) const { return true; }
    bool skipChannel(int) const { return false; }
    // Section of a channel in a folder settings file: "Serial Number" + "_C" + channel.
    std::string dirFileChannelSectionPlr(const std::string& channel) const;

private:
    std::string path_;
};
