#include "core/dataset/DataSet.h"

#include "core/base/ErrorSource.h"
#include "core/base/FileLock.h"
#include "core/base/FileSnapshot.h"
#include "core/base/IniFile.h"
#include "core/base/FileSystem.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserInteraction.h"
#include "core/conversion/DistanceTable.h"
#include "core/dataset/DataSetHost.h"
#include "core/dataset/MovedPoints.h"
#include "core/dataset/RemovedPoints.h"
#include "core/graph/Graph.h"
#include "core/graph/GraphBroker.h"
#include "core/graph/GraphCodes.h"
#include "core/graph/SeriesThinning.h"
#include "core/rawdata/RawFileSettings.h"
#include "core/base/FileLock.h"
#include "core/base/FileSnapshot.h"
#include "core/base/IniFile.h"
#include "core/base/Messages.h"
#include "core/base/NumberedError.h"
#include "core/base/Paths.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "core/base/UserInteraction.h"
#include "core/rawdata/RawSampleReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The platform's default text of a number: up to 15 significant digits.
std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string timeOfDaySuffix() {
    const std::time_t now = services().now();
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%02dh%02dm%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

void bottomMessage(const std::string& text) {
    userInteraction().setBottomMessage(text);
}

// Sub-graphs are numbered up to this: higher numbers have no point files.
constexpr long kLastSubGraph = 300;

// Why a required key cannot be used, or empty when it holds a number.
std::string numberKeyProblem(const std::string& setFile, const std::string& section,
                             const std::string& key) {
    std::string text;
    bool found = false;
    SettingsValues::getIniStrCheckFound(setFile, section, key, text, found);
    if (!found) {
        return "The key \"" + key + "\" is missing from section [" + section + "] of " + setFile;
    }
    double v = 0;
    SettingsValues::parseDoubleCheckFound(text, v, found);
    if (!found || !std::isfinite(v)) {
        return "The key \"" + key + "\" of section [" + section + "] of " + setFile +
               " is not a number: \"" + text + "\"";
    }
    return {};
}

// The set file must be a regular file with something in it: a FIFO or a link to a device
// would block the opening or never end.
void checkSetFile(const std::string& path) {
    const std::string notRegular = Paths::notRegularProblem(path);
    if (!notRegular.empty()) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, notRegular);
    }
    FileSystem& files = fileSystem();
    struct stat st {};
    if (!files.status(path, st)) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                            "The set file " + path + " does not exist");
    }
    if (st.st_size == 0) {
        throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                            "The set file " + path + " is empty");
    }
    if (!files.access(path, R_OK)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + path + " cannot be read");
    }
}

// The highest N of the set file's "Event" + N sections (0 when there is none).
long lastEventSection(const std::string& setFile) {
    long last = 0;
    for (const std::string& name : IniFile::sectionNames(setFile)) {
        if (name.size() > 5 && name.size() <= 5 + 9 &&
            (name.compare(0, 5, "Event") == 0 || name.compare(0, 5, "event") == 0 ||
             name.compare(0, 5, "EVENT") == 0) &&
            name.find_first_not_of("0123456789", 5) == std::string::npos) {
            last = std::max(last, std::stol(name.substr(5)));
        }
    }
    return last;
}

// What a point file was when its points were read, to tell when another process changed it.
struct PointFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const PointFileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The removed-point file and the two moved-point files of sub-graph eventNr, as they are now.
std::vector<PointFileStamp> pointFileStamps(const SetFile& setFile, long eventNr) {
    std::vector<PointFileStamp> stamps;
    for (const auto kind : {CustomFileKind::RemovedPoints, CustomFileKind::MovedPointsFirst,
                            CustomFileKind::MovedPointsSecond}) {
        PointFileStamp f;
        struct stat st {};
        if (::stat(setFile.customFileName(kind, static_cast<int>(eventNr)).c_str(), &st) == 0) {
            f = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        }
        stamps.push_back(f);
    }
    return stamps;
}

} // namespace

struct DataSet::GraphSlot {
    std::unique_ptr<Graph> graph;
    std::vector<double> table;
    // The table's word order for thinning, made on first use; cleared with every new table.
    SeriesThinning::WordTable wordOrder;
    bool wordOrderReady = false;
    std::string section;
    std::unique_ptr<RemovedPoints> removed;
    bool removedReady = false;
    std::unique_ptr<MovedPoints> moved;
    bool movedReady = false;
    std::vector<PointFileStamp> pointFiles; // removed, moved locations, moved values
    long eventNr = 0;
    int channel = 1;
    bool isEvent = false;
};

struct DataSet::PendingEdits {
    long graphNr = 0;
    std::unique_ptr<FileLock> lock;
    std::vector<FileSnapshot> files;
};

DataSet::DataSet(DataSetHost& host)
    : host_(host), setFile_(std::make_unique<SetFile>()), broker_(std::make_unique<GraphBroker>()) {
    slots_.resize(1);
}

DataSet::~DataSet() = default;

// ---------------------------------------------------------------------------------------------
// Opening

bool DataSet::open(const std::string& setFilePath, long dataSetNr, bool silent) {
    int step = 1;
    openingFailure_.clear();
    notReceived_.clear();
    dataProblems_.clear();
    calibrationImpossible_ = false;
    try {
        dataSetNr_ = dataSetNr;
        silent_ = silent;
        host_.setCurGraph(dataSetNr, 1);
        setFilePath_ = setFilePath;
        setFile_->setUp(setFilePath);
        rawSettings_ = std::make_unique<RawFileSettings>();
        tables_ = std::make_unique<DistanceTable>();
        tables_->setUp(*setFile_, *rawSettings_);

        step = 2;
        // Where the first reads would fail anyway; the cause is said plainly.
        checkSetFile(setFilePath);
        // An edit in another process is either wholly seen or not at all.
        const FileLock reading(setFilePath, FileLock::Mode::Shared);
        long events = setFile_->mainLongWithDefault("NrEventGraphs", 0);
        if (const std::string problem = numberKeyProblem(setFilePath, "settings", "NrChannels");
            !problem.empty()) {
            throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile, problem);
        }
        try {
            channels_ = setFile_->nrChannels();
        } catch (const NumberedError&) {
            channels_ = 0; // beyond 16 bits: said below as any other count out of range
        }
        if (channels_ < 1 || channels_ > 5) {
            throw NumberedError(ErrorNumber::IntegerOverflow, ErrorSource::SetFile,
                                "\"NrChannels\" of section [settings] is " +
                                    setFile_->getMainStr("NrChannels") + " in " + setFilePath +
                                    "; it must lie between 1 and 5");
        }
        // Only sections that exist can become sub-graphs, and sub-graph numbers end at 300:
        // an absurd count must not keep the opening busy.
        const long sections = std::min(lastEventSection(setFilePath), kLastSubGraph);
        if (events > sections) {
            Messages::showMessage(
                "\"NrEventGraphs\" is " + std::to_string(events) + " in " + setFilePath +
                ", but sub-graph sections go only up to Event" + std::to_string(sections) +
                (sections == kLastSubGraph ? " (the last sub-graph number)" : "") +
                ".[nl]The sub-graphs after it are left out.");
            events = sections;
        }
        if (setFile_->isSettingTrue("settings", "Change Time")) {
            try {
                setNewTimeMultiplier(
                    static_cast<double>(setFile_->mainLongWithDefault("Change Time Factor", 1)),
                    setFile_->getMainStr("Change Time Units"));
            } catch (const std::exception&) {
                // A rescaling that cannot be read leaves the time axis unscaled.
            }
        }
        const long total = std::max(0L, events) + channels_;
        bottomMessage("Graph " + std::to_string(1) + " of " + std::to_string(total));

        step = 3;
        openRawData();

        step = 4;
        checkUnitResistance();
        channelTables_.assign(static_cast<std::size_t>(channels_) + 1, {});
        for (int c = 1; c <= channels_; ++c) {
            long nrValues = 0;
            tables_->makeDistanceTable(c, channelTables_[static_cast<std::size_t>(c)], nrValues);
        }
        checkCalibration();

        step = 5;
        for (int c = 1; c <= channels_; ++c) {
            createChannelGraph(addGraphSlot());
        }

        step = 6;
        for (long n = 1; n <= events; ++n) {
            createSubGraph(static_cast<int>(std::min(n, 100000L)), static_cast<int>(total));
        }

        step = 7;
        bottomMessage("");
        host_.arrangeIcons();
        if (!silent_) {
            Messages::showMessage("All graphs drawn.");
        }
        // Warnings: shown even to an opening that is silent.
        for (const std::string& problem : dataProblems_) {
            Messages::showMessage(problem);
        }
        // An opening that writes nothing asks the file system instead of writing a probe; a
        // failed edit then reports the read-only set itself.
        if (!services().openingWritesNothing && !testCurIniFileWriteable()) {
            Messages::showMessage(
                "The settings file is read-only.  You will not be able to save changes to "
                "graphs.[nl]"
                "If the files were copied from a CD, select them, then choose "
                "menu-file-properties and untick read-only.[nl]"
                "If the files are on a CD, you can only view them.");
        }
        host_.focusCurGraph();
        return true;
    } catch (const std::exception& e) {
        // The system's text, and on a second line what was wrong and where.
        openingFailure_ = e.what();
        if (!silent) {
            Messages::showMessage("Error " + std::to_string(step) + " : Graphs not shown.[nl]" +
                                  openingFailure_);
        }
        closeAll();
        host_.showToolPalette(false);
        if (!silent) {
            host_.showIntroBox();
        }
        return false;
    }
}

void DataSet::openRawData() {
    try {
        rawFile_ = setFile_->rawFileName();
        FileSystem& files = fileSystem();
        if (const std::string problem = Paths::notRegularProblem(rawFile_); !problem.empty()) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, problem);
        }
        struct stat st {};
        if (!files.status(rawFile_, st)) {
            throw NumberedError(ErrorNumber::FileNotFound, ErrorSource::DataSet,
                                "The raw data file " + rawFile_ + " does not exist");
        }
        const long long bytes = static_cast<long long>(st.st_size);
        if (bytes < 4) {
            throw NumberedError(ErrorNumber::InputPastEndOfFile, ErrorSource::DataSet,
                                "The raw data file " + rawFile_ +
                                    (bytes == 0 ? " is empty" : " holds no whole sample"));
        }
        if (!files.access(rawFile_, R_OK)) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                                "The raw data file " + rawFile_ + " cannot be read");
        }
        const long long total = bytes / 2;
        for (const char* key : {"SampleSpeedInHz", "PreTriggerPts"}) {
            if (const std::string problem = numberKeyProblem(setFilePath_, "settings", key);
                !problem.empty()) {
                throw NumberedError(ErrorNumber::StringNotFound, ErrorSource::SetFile, problem);
            }
        }
        const long speed = setFile_->getSetLongInt("settings", "SampleSpeedInHz");
        const long preTrigger = setFile_->getSetLongInt("settings", "PreTriggerPts");
        if (speed <= 0) {
            throw NumberedError(ErrorNumber::InvalidNumber, ErrorSource::SetFile,
                                "\"SampleSpeedInHz\" of section [settings] is " +
                                    std::to_string(speed) + " in " + setFilePath_ +
                                    "; it must be above 0");
        }
        const bool stopPressed = setFile_->isSettingTrue("settings", "Stop Pressed");
        const bool triggered = setFile_->isSettingTrue("settings", "Triggered");
        long long p = preTrigger;
        if (stopPressed && !triggered) {
            p = total - channels_;
        }
        t0_ = -static_cast<double>((p + 1) / channels_) * 1000.0 / static_cast<double>(speed);
        bool perChannelRate = false;
        try {
            perChannelRate = setFile_->isGrando() || setFile_->isPellam();
        } catch (const NumberedError&) {
            perChannelRate = false;
        }
        dt_ = perChannelRate ? 1000.0 / static_cast<double>(speed)
                             : 1000.0 / static_cast<double>(speed) * channels_;
        auto reader = std::make_unique<RawSampleReader>();
        reader->initMapFileAndRead(*setFile_, rawFile_, channels_, *rawSettings_, true);
        pointsPerChannel_ = static_cast<long>(total / channels_);
        reader_ = std::move(reader);
        readNotReceived(total);
    } catch (const std::exception& e) {
        reader_.reset();
        pointsPerChannel_ = 0;
        const auto* numbered = dynamic_cast<const NumberedError*>(&e);
        // A missing or empty file is no lack of memory: its cause is all there is to say.
        if (numbered && (numbered->is(ErrorNumber::FileNotFound) ||
                         numbered->is(ErrorNumber::InputPastEndOfFile))) {
            Messages::showMessage(e.what());
            return;
        }
        const std::string cause =
            numbered && numbered->is(ErrorNumber::MapFileOpen)
                ? "The raw data file " + rawFile_ + " cannot be read as samples"
                : std::string(e.what());
        Messages::showMessage("Can't read data - not enough virtual memory.[nl]" + cause);
    }
}

void DataSet::readNotReceived(long long words) {
    std::string text;
    bool found = false;
    SettingsValues::getIniStrCheckFound(setFilePath_, "settings", MissingSamples::Key, text, found);
    if (found && !MissingSamples::parse(text, pointsPerChannel_, notReceived_)) {
        dataProblems_.push_back(
            "\"" + std::string(MissingSamples::Key) + "\" of section [settings] of " +
            setFilePath_ + " cannot be read (\"" + text +
            "\"): which samples of this test were never received is not known.");
    }
    if (const std::string problem = notReceivedProblem(); !problem.empty()) {
        dataProblems_.push_back(problem);
    }
    const long declared = setFile_->mainLongWithDefault("NumPtsDownloaded", 0);
    if (declared > 0 && words < declared) {
        dataProblems_.push_back("The raw data file " + rawFile_ + " holds " +
                                std::to_string(words) + " samples, but the set file says " +
                                std::to_string(declared) +
                                " were downloaded (\"NumPtsDownloaded\"): the rest of the test "
                                "is missing.");
    }
}

std::string DataSet::notReceivedProblem() const {
    if (notReceived_.empty()) {
        return {};
    }
    const auto timeText = [this](long location) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", timeOfLocation(location));
        return std::string(buf) + " " + timeUnits();
    };
    std::string where;
    for (const MissingSamples::Run& r : notReceived_) {
        where += (where.empty() ? "" : " and ") + timeText(r.first) + " to " + timeText(r.last);
    }
    return std::to_string(MissingSamples::count(notReceived_)) + " of the " +
           std::to_string(pointsPerChannel_) +
           " samples of this test were never received from the recorder (the download broke "
           "off), at " +
           where + "; they are left out of the graphs, their analysis and exports.";
}

std::string DataSet::dataNote() const {
    return notReceived_.empty()
               ? std::string()
               : std::to_string(MissingSamples::count(notReceived_)) + " samples never received";
}

bool DataSet::locationNotReceived(long location) const {
    for (const MissingSamples::Run& r : notReceived_) {
        if (location < r.first) {
            return false;
        }
        if (location <= r.last) {
            return true;
        }
    }
    return false;
}

long DataSet::notReceivedBetween(long first, long last) const {
    long n = 0;
    for (const MissingSamples::Run& r : notReceived_) {
        const long from = std::max(first, r.first), to = std::min(last, r.last);
        n += to >= from ? to - from + 1 : 0;
    }
    return n;
}

void DataSet::checkCalibration() {
    // Only the Quenlo II's values are known: the ranges its settings pages can hold, its 14-bit
    // readings, and the unit resistances the retrieval window takes.
    std::string extension = setFile_->fileExtension();
    for (char& ch : extension) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (extension != "qn2") {
        return;
    }
    struct Limit {
        std::string key;
        long low, high;
        const char* what;
    };
    std::vector<Limit> limits = {
        {"RP", 0, 16665, "the recorder stores 0 to 16665"},
        {"RSRF", 1, 1666665, "the recorder stores 1 to 1666665"},
        {"VF", -16665, 16665, "the recorder stores -16665 to 16665"},
        {"KVS", 1, 166666665, "the recorder stores 1 to 166666665"},
        {"KVT", 1, 1666665, "the recorder stores 1 to 1666665"},
    };
    for (int i = 0; i <= 15; ++i) {
        for (const char* series : {"VT", "VS"}) {
            limits.push_back({series + std::to_string(i), 0, 16383, "a reading is 0 to 16383"});
        }
    }
    std::string found;
    for (const Limit& l : limits) {
        constexpr long absent = std::numeric_limits<long>::min();
        const long v = setFile_->channelLongWithDefault(1, l.key, absent);
        if (v != absent && (v < l.low || v > l.high)) {
            found += (found.empty() ? "" : "; ") + ("\"" + l.key + "\" is " + std::to_string(v)) +
                     " (" + l.what + ")";
        }
    }
    double unitRes = 0;
    bool metres = false, unitSet = false;
    try {
        getUnitResValuePlm(1, unitRes, metres, unitSet);
        if (!(unitRes >= 0.8 && unitRes <= 1800)) {
            found += (found.empty() ? "" : "; ") +
                     ("\"Unit resistance\" is " +
                      SettingsValues::getIniStr(setFilePath_, SetFile::channelSection(1),
                                                "Unit resistance", "")) +
                     " (a probe has 0.8 to 1800 ohms per unit length)";
        }
    } catch (const std::exception&) {
        // The conversion has reported an unreadable unit resistance already.
    }
    if (!found.empty()) {
        calibrationImpossible_ = true;
        dataProblems_.push_back("The calibration of " + setFilePath_ +
                                " is not one the recorder and its probe can have: " + found +
                                " in section [Channel1]; VODs from this data set cannot be "
                                "trusted.");
    }
}

void DataSet::checkUnitResistance() const {
    // Zero, a negative or a value that is no number gives VODs that mean nothing.
    double unitRes = 0;
    bool found = false;
    bool embedded = false;
    if (rawSettings_) {
        rawSettings_->plmUnitResPerMetre(embedded, unitRes);
    }
    std::string text = embedded ? std::to_string(unitRes) : std::string();
    if (!embedded) {
        SettingsValues::getIniStrCheckFound(setFilePath_, SetFile::channelSection(1),
                                            "Unit resistance", text, found);
        if (!found) {
            return; // the conversion reports a missing value itself
        }
        SettingsValues::parseDoubleCheckFound(text, unitRes, found);
    }
    if (!(std::isfinite(unitRes) && unitRes > 0)) {
        throw NumberedError(ErrorNumber::InvalidNumber, ErrorSource::SetFile,
                            "\"Unit resistance\" of section [Channel1] is \"" + text + "\" in " +
                                setFilePath_ + "; it must be a number above 0");
    }
}

long DataSet::addGraphSlot() {
    slots_.emplace_back();
    const long g = static_cast<long>(slots_.size()) - 1;
    GraphSlot& s = slots_.back();
    s.graph = std::make_unique<Graph>(*this, host_.createGraphWindow());
    s.graph->setGraphAndDataSetNr(g, dataSetNr_);
    s.graph->setGraphBroker(broker_.get());
    broker_->setMaxGraphNr(g);
    return g;
}

void DataSet::createChannelGraph(long g) {
    host_.setPlotFileToLoad("");
    GraphSlot& s = slot(g);
    s.section = SetFile::channelSection(1);
    s.isEvent = false;
    s.channel = 1;
    if (!services().openingWritesNothing) {
        setFile_->writeStrInCurSet(s.section, "NrAnnotations", "0");
    }
    long nrValues = 0;
    tables_->makeDistanceTable(1, s.table, nrValues);
    s.wordOrderReady = false;
    s.graph->setAsEvent(false);
    s.graph->setChannelNr(1);
    s.graph->setUp(setFilePath_);
}

void DataSet::createSubGraph(int n, int total) {
    bottomMessage("Graph " + std::to_string(n + channels_) + " of " + std::to_string(total));
    userInteraction().processEvents();
    // Event numbers above 300 have no point files, so they can never be set up.
    if (n > 300) {
        return;
    }
    const std::string section = SetFile::eventSection(n);
    if (setFile_->isSettingTrue(section, "Graph Deleted")) {
        return;
    }
    long g = 0;
    int channel = 1;
    try {
        channel = static_cast<int>(setFile_->eventLongWithDefault(n, "EventChannelNr", 1));
        host_.setPlotFileToLoad(getEventPlotName(n));
        g = addGraphSlot();
        GraphSlot& s = slot(g);
        s.section = section;
        s.eventNr = n;
        s.channel = channel;
        s.isEvent = true;
        setUpPointObjects(g);
        s.graph->setAsEvent(true);
        s.graph->setEventNr(n);
        s.graph->setChannelNr(channel);
    } catch (const std::exception& e) {
        if (g > 0) {
            closeSlot(g);
        }
        host_.setPlotFileToLoad("");
        if (const auto* numbered = dynamic_cast<const NumberedError*>(&e);
            numbered && numbered->is(ErrorNumber::FileAccess)) {
            Messages::showMessage("Sub-graph " + std::to_string(n) + " is left out:[nl]" +
                                  e.what());
        }
        return;
    }
    try {
        slot(g).table = shiftedTable(g, channel);
        slot(g).wordOrderReady = false;
        slot(g).graph->setUp(setFilePath_);
    } catch (const std::exception&) {
        closeSlot(g);
    }
    host_.setPlotFileToLoad("");
}

void DataSet::setUpPointObjects(long g) {
    GraphSlot& s = slot(g);
    // A FIFO or device in a point file's place would block every read of the graph.
    for (const auto kind : {CustomFileKind::RemovedPoints, CustomFileKind::MovedPointsFirst,
                            CustomFileKind::MovedPointsSecond}) {
        const std::string problem =
            Paths::notRegularProblem(setFile_->customFileName(kind, static_cast<int>(s.eventNr)));
        if (!problem.empty()) {
            throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet, problem);
        }
    }
    s.moved = std::make_unique<MovedPoints>();
    s.moved->setUp(setFile_->customFileName(CustomFileKind::MovedPointsFirst, s.eventNr),
                   setFile_->customFileName(CustomFileKind::MovedPointsSecond, s.eventNr));
    s.movedReady = true;
    s.removed = std::make_unique<RemovedPoints>();
    s.removed->setUp(setFile_->customFileName(CustomFileKind::RemovedPoints, s.eventNr));
    s.removedReady = true;
    s.pointFiles = pointFileStamps(*setFile_, s.eventNr);
}

std::unique_ptr<FileLock> DataSet::readingPoints(long graphNr) {
    auto lock = std::make_unique<FileLock>(setFilePath_, FileLock::Mode::Shared);
    GraphSlot& s = slot(graphNr);
    // Our own edit holds the set exclusively and keeps the point objects up to date itself.
    if (s.removedReady && !pendingEdits_ && fileSystem().takesLocks(setFilePath_) &&
        pointFileStamps(*setFile_, s.eventNr) != s.pointFiles) {
        // Another process edited the points since they were read: read them afresh, so that no
        // answer mixes the old files with the new.
        setUpPointObjects(graphNr);
    }
    return lock;
}

std::vector<double> DataSet::shiftedTable(long g, int channel) const {
    if (channel < 1 || channel >= static_cast<long>(slots_.size()) ||
        !slots_[static_cast<std::size_t>(channel)].graph ||
        slots_[static_cast<std::size_t>(channel)].isEvent) {
        throw NumberedError(ErrorNumber::LookupTableNotCreated, ErrorSource::SetFile,
                            "Cannot create lookup table for channel " + std::to_string(channel));
    }
    std::vector<double> table = slots_[static_cast<std::size_t>(channel)].table;
    const std::string& sec = section(g);
    if (setFile_->isSettingTrue(sec, "MoveGraph")) {
        double shift = 0;
        bool found = false;
        setFile_->getSetDoubleCheckFound(sec, "MoveGraphY", shift, found);
        if (found && shift != 0) {
            for (double& v : table) {
                v += shift;
                if (v < 0) {
                    v = 0;
                }
            }
        }
    }
    return table;
}

void DataSet::closeSlot(long g) {
    GraphSlot& s = slot(g);
    if (s.graph) {
        s.graph->closeGraph();
        s.graph.reset();
    }
}

void DataSet::closeAll() {
    for (std::size_t g = 1; g < slots_.size(); ++g) {
        try {
            closeSlot(static_cast<long>(g));
        } catch (const std::exception&) {
            // Closing goes on whatever one graph does.
        }
    }
    if (reader_) {
        reader_->unMapFile();
        reader_.reset();
    }
    if (!setFilePath_.empty()) {
        std::error_code ec;
        fs::remove(tempPlotName(), ec);
    }
    host_.closePointsBoxIfOpen();
}

// ---------------------------------------------------------------------------------------------
// Data set facts

void DataSet::redoSettings(long graphNr) {
    GraphSlot& s = slot(graphNr);
    long nrValues = 0;
    std::vector<double> fresh;
    tables_->makeDistanceTable(s.channel, fresh, nrValues);
    if (s.channel >= 1 && s.channel < static_cast<int>(channelTables_.size())) {
        channelTables_[static_cast<std::size_t>(s.channel)] = fresh;
    }
    s.table = s.isEvent ? shiftedTable(graphNr, s.channel) : fresh;
    s.wordOrderReady = false;
}

void DataSet::getChannelInfo(long graphNr, bool& scopeChannel, long& channelSection) const {
    scopeChannel = false;
    const GraphSlot& s = slot(graphNr);
    channelSection = s.isEvent ? s.channel : graphNr;
}

long DataSet::getMainWithDefault(const std::string& key, long defaultValue) const {
    return setFile_->mainLongWithDefault(key, defaultValue);
}

void DataSet::curSetFeetOrMetres(bool& metres, bool& unitSet) const {
    std::string unit = setFile_->getMainStr("Length unit for unit resistance");
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    metres = unit == "m";
    unitSet = unit == "m" || unit == "ft";
}

void DataSet::getUnitResValuePlm(int channel, double& unitRes, bool& metres, bool& unitSet) const {
    curSetFeetOrMetres(metres, unitSet);
    bool embedded = false;
    double perMetre = 0;
    if (rawSettings_) {
        rawSettings_->plmUnitResPerMetre(embedded, perMetre);
    }
    if (embedded) {
        unitRes = metres ? perMetre : perMetre / 3.280839895;
        return;
    }
    unitRes = setFile_->getChannelDouble(channel, "Unit resistance");
}

void DataSet::distanceUnitVod(std::string& unit, bool& found) const {
    std::string text;
    SettingsValues::getIniStrCheckFound(setFilePath_, "settings", "Length unit for unit resistance",
                                        text, found);
    unit = found ? text : std::string();
}

void DataSet::tv2SerialNumber(std::string& serial, bool& found) const {
    serial = SettingsValues::getIniStr(setFilePath_, "settings", "Serial Nr entered", "");
    found = !serial.empty();
}

bool DataSet::testCurIniFileWriteable() {
    try {
        const std::string& sec = section(1);
        for (const char* probe : {"a", "b"}) {
            setFile_->writeStrInCurSet(sec, "Write", probe);
            if (setFile_->curSetStr(sec, "Write") != probe) {
                return false;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string DataSet::fileNoPathNoExtDotAtEnd() const {
    return setFile_->getNameNoPathNoExtDotAtEnd();
}

std::string DataSet::channelUnits() const {
    return setFile_->getMainStr("Length unit for unit resistance") + "/s";
}

std::string DataSet::quantityUnitStrPlmVod(int) const {
    return "Distance (" + setFile_->getMainStr("Length unit for unit resistance") + ")";
}

bool DataSet::rawDataOpen() const {
    return reader_ != nullptr;
}

long DataSet::graphCount() const {
    return static_cast<long>(slots_.size()) - 1;
}

Graph* DataSet::graph(long graphNr) const {
    if (graphNr < 1 || graphNr >= static_cast<long>(slots_.size())) {
        return nullptr;
    }
    return slots_[static_cast<std::size_t>(graphNr)].graph.get();
}

const std::vector<double>& DataSet::graphTable(long graphNr) const {
    return slot(graphNr).table;
}

DataSet::GraphSlot& DataSet::slot(long graphNr) {
    if (graphNr < 1 || graphNr >= static_cast<long>(slots_.size())) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "No graph " + std::to_string(graphNr));
    }
    return slots_[static_cast<std::size_t>(graphNr)];
}

const DataSet::GraphSlot& DataSet::slot(long graphNr) const {
    return const_cast<DataSet*>(this)->slot(graphNr);
}

const std::string& DataSet::section(long graphNr) const {
    return slot(graphNr).section;
}

// ---------------------------------------------------------------------------------------------
// Forwarding to graph objects

double DataSet::getGraphValue(long graphNr, long code) const {
    Graph* g = graph(graphNr);
    return g ? g->graphValue(code) : 0.0;
}

std::string DataSet::getGraphString(long graphNr, long code) const {
    Graph* g = graph(graphNr);
    return g ? g->getGraphString(code) : std::string();
}

void DataSet::sendGraphMsg(long graphNr, long code) {
    if (Graph* g = graph(graphNr)) {
        g->processGraphMsg(code);
        userInteraction().processEvents();
    }
}

void DataSet::setCurGraphStr(long graphNr, long code, const std::string& text) {
    if (code == GraphString::EventTitle) {
        writeGraphIniStr(graphNr, "EventTitle", text);
    } else if (Graph* g = graph(graphNr)) {
        g->setGraphString(code, text);
    }
}

void DataSet::graphBecameCurrent(long graphNr) {
    host_.setCurGraph(dataSetNr_, graphNr);
}

void DataSet::exitGraphsToIntro() {
    host_.exitGraphsToIntro();
}

void DataSet::exitGraphsToOpenSet() {
    host_.exitGraphsToOpenSet();
}

// ---------------------------------------------------------------------------------------------
// Graph sections

std::string DataSet::getGraphIniStr(long graphNr, const std::string& key) const {
    return setFile_->curSetStr(section(graphNr), key);
}

std::string DataSet::getGraphIniStrDefault(long graphNr, const std::string& key,
                                           const std::string& defaultText) const {
    try {
        return getGraphIniStr(graphNr, key);
    } catch (const NumberedError&) {
        return defaultText;
    }
}

double DataSet::getGraphIniValue(long graphNr, const std::string& key) const {
    return setFile_->getSetDouble(section(graphNr), key);
}

double DataSet::getGraphIniValueDefault(long graphNr, const std::string& key,
                                        double defaultValue) const {
    try {
        return getGraphIniValue(graphNr, key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

long DataSet::getGraphIniVal(long graphNr, const std::string& key) const {
    return setFile_->getSetLongInt(section(graphNr), key);
}

long DataSet::getGraphIniValDefault(long graphNr, const std::string& key, long defaultValue) const {
    try {
        return getGraphIniVal(graphNr, key);
    } catch (const NumberedError&) {
        return defaultValue;
    }
}

long DataSet::getNextGraphIniLong(long graphNr, const std::string& key) {
    return setFile_->readIncrementReturn(section(graphNr), key);
}

bool DataSet::getGraphIniBool(long graphNr, const std::string& key) const {
    return setFile_->isSettingTrue(section(graphNr), key);
}

void DataSet::writeGraphIniStr(long graphNr, const std::string& key, const std::string& text) {
    setFile_->writeStrInCurSet(section(graphNr), key, text);
}

void DataSet::saveNewStartEndTimes(long graphNr, double startTime, double endTime) {
    writeGraphIniStr(graphNr, "StartTimeInMilliSec", numberText(startTime));
    writeGraphIniStr(graphNr, "EndTimeMilliSec", numberText(endTime));
}

void DataSet::saveNewStartEndYvalues(long graphNr, double minimum, double maximum) {
    writeGraphIniStr(graphNr, "Y1", numberText(minimum));
    writeGraphIniStr(graphNr, "Y2", numberText(maximum));
}

void DataSet::setNewAxisLimits(long graphNr, double xmin, double ymin, double xmax, double ymax) {
    if (Graph* g = graph(graphNr)) {
        g->setAxisLimits(xmin, ymin, xmax, ymax);
    }
}

void DataSet::saveGraphAs(long sourceGraphNr, const std::string& title, int) {
    Graph* source = graph(sourceGraphNr);
    if (!source) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "No graph " + std::to_string(sourceGraphNr));
    }
    const double xmin = source->graphValue(GraphValue::XMin);
    const double xmax = source->graphValue(GraphValue::XMax);
    const double ymin = source->graphValue(GraphValue::YMin);
    const double ymax = source->graphValue(GraphValue::YMax);
    const int channel = static_cast<int>(source->graphValue(GraphValue::Channel));
    const std::string mainTitle = source->getGraphString(GraphString::MainTitle);
    const std::string subTitle = source->getGraphString(GraphString::SubTitle);
    const std::string xTitle = source->getGraphString(GraphString::XAxisTitle);
    const long annotations = getGraphIniValDefault(sourceGraphNr, "NrAnnotations", 0);
    const GraphSlot& src = slot(sourceGraphNr);
    const long sourceEvent = src.eventNr;
    const bool sourceIsEvent = src.isEvent;

    const int n = setFile_->readIncrementReturn16("settings", "NrEventGraphs");
    const long g = addGraphSlot();
    GraphSlot& s = slot(g);
    s.section = SetFile::eventSection(n);
    s.eventNr = n;
    s.channel = channel;
    s.isEvent = true;

    if (sourceIsEvent) {
        for (CustomFileKind kind :
             {CustomFileKind::MovedPointsFirst, CustomFileKind::MovedPointsSecond,
              CustomFileKind::RemovedPoints}) {
            const std::string from = setFile_->customFileName(kind, sourceEvent);
            if (Paths::fileExists(from)) {
                fs::copy_file(from, setFile_->customFileName(kind, n),
                              fs::copy_options::overwrite_existing);
            }
        }
        for (const char* key : {"Moved", "Removed"}) {
            const long count =
                setFile_->eventLongWithDefault(static_cast<int>(sourceEvent), key, 0);
            if (count > 0) {
                setFile_->writeStrInCurSet(s.section, key, std::to_string(count));
            }
        }
    }
    setUpPointObjects(g);

    writeGraphIniStr(g, "StartTimeInMilliSec", numberText(xmin));
    writeGraphIniStr(g, "EndTimeMilliSec", numberText(xmax));
    writeGraphIniStr(g, "YS", "T");
    writeGraphIniStr(g, "Y1", numberText(ymin));
    writeGraphIniStr(g, "Y2", numberText(ymax));
    writeGraphIniStr(g, "EventChannelNr", std::to_string(channel));
    writeGraphIniStr(g, "EventTitle", title);
    writeGraphIniStr(g, "NrAnnotations", std::to_string(annotations));

    slot(g).table = shiftedTable(g, channel);
    slot(g).wordOrderReady = false;
    Graph* created = slot(g).graph.get();
    created->setAsEvent(true);
    created->setEventNr(n);
    created->setChannelNr(channel);
    created->setUp(setFilePath_);
    sendGraphMsg(g, GraphMsg::RebuildYAxisTitle);
    created->setGraphString(GraphString::MainTitle, mainTitle);
    created->setGraphString(GraphString::SubTitle, subTitle);
    created->setGraphString(GraphString::XAxisTitle, xTitle);
    sendGraphMsg(g, GraphMsg::RestoreNormal);
}

void DataSet::deleteGraph(long graphNr) {
    GraphSlot& s = slot(graphNr);
    if (!s.isEvent) {
        return; // channel graphs cannot be deleted
    }
    writeGraphIniStr(graphNr, "Graph Deleted", "T");
    std::error_code ec;
    for (CustomFileKind kind : {CustomFileKind::MovedPointsFirst, CustomFileKind::MovedPointsSecond,
                                CustomFileKind::RemovedPoints}) {
        fs::remove(setFile_->customFileName(kind, s.eventNr), ec);
    }
    fs::remove(getEventPlotName(s.eventNr), ec);
}

std::string DataSet::getEventPlotName(long eventNr) const {
    return setFile_->plotFileName(static_cast<int>(eventNr));
}

std::string DataSet::tempPlotName() const {
    return setFile_->plotFileName(0);
}

std::string DataSet::graphFileName(long graphNr, const std::string& suffix) const {
    std::string root = Paths::changeExtension(setFilePath_, "");
    root.pop_back(); // the final period
    char graphDigits[16];
    std::snprintf(graphDigits, sizeof graphDigits, "%02ld", graphNr);
    const std::string stem =
        root + "_C" + std::to_string(slot(graphNr).channel) + "G" + graphDigits;
    const std::string name = stem + suffix;
    return Paths::fileExists(name) ? stem + timeOfDaySuffix() + suffix : name;
}

bool DataSet::showOpenClosedCircuit(long graphNr) const {
    try {
        return slot(graphNr).isEvent && getGraphIniValDefault(graphNr, "ShowOC", 0) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Time axis and plot series

void DataSet::setNewTimeMultiplier(double multiplier, const std::string& unitName) {
    timeRescaled_ = true;
    timeMultiplier_ = multiplier == 0 ? 1.0 : multiplier;
    timeUnit_ = unitName;
}

std::string DataSet::timeUnits() const {
    return timeRescaled_ ? timeUnit_ : "ms";
}

namespace {

// Rounds half to even and keeps the result within [low, high]; refuses times that are not
// numbers, which would otherwise turn into arbitrary locations.
long roundedLocation(double v, long low, long high) {
    if (std::isnan(v)) {
        throw NumberedError(ErrorNumber::Overflow, ErrorSource::DataSet, "Time is not a number");
    }
    const double r = std::nearbyint(v);
    if (r < static_cast<double>(low)) {
        return low;
    }
    if (r > static_cast<double>(high)) {
        return high;
    }
    return static_cast<long>(r);
}

} // namespace

long DataSet::locationOfTime(double time) const {
    const double m = timeMultiplier();
    const double t0 = t0_ / m, dt = dt_ / m;
    return roundedLocation((time - t0) / dt, 1, std::max(1L, pointsPerChannel_ - 1));
}

double DataSet::timeOfLocation(long location) const {
    const double m = timeMultiplier();
    return t0_ / m + static_cast<double>(location) * (dt_ / m);
}

void DataSet::locationRange(double startTime, double endTime, long& first, long& last) const {
    const double m = timeMultiplier();
    const double t0 = t0_ / m, dt = dt_ / m;
    const long top = std::max(1L, pointsPerChannel_ - 1);
    const long big = std::numeric_limits<long>::max() / 4;
    first = roundedLocation((startTime - t0) / dt, 1, big);
    last = roundedLocation((endTime - t0) / dt + 1, -big, top);
    if (last < first + 2) {
        last = first + 2;
    }
    // A range lying beyond the recording is pulled back inside it rather than read past its end.
    if (last > top) {
        last = top;
        first = std::max(1L, std::min(first, last - 2));
    }
}

bool DataSet::locationRemoved(long graphNr, long location) {
    const auto reading = readingPoints(graphNr);
    GraphSlot& s = slot(graphNr);
    return s.removedReady && s.removed->pointRemoved(location);
}

bool DataSet::locationValue(long graphNr, long location, double& value) {
    const auto reading = readingPoints(graphNr);
    GraphSlot& s = slot(graphNr);
    if (locationNotReceived(location) || (s.removedReady && s.removed->pointRemoved(location))) {
        return false;
    }
    if (s.movedReady) {
        bool moved = false;
        double v = 0;
        s.moved->check4MovedPt(location, moved, v);
        if (moved) {
            value = v;
            return true;
        }
    }
    std::uint16_t sample = 0;
    reader_ ? reader_->setupGetInteger(s.channel) : void();
    copySamples(location, 1, &sample);
    if (s.table.empty()) {
        value = 0;
    } else {
        value = s.table[std::min<std::size_t>(sample, s.table.size() - 1)];
    }
    return true;
}

void DataSet::getLocationValues(long graphNr, long first, long count, bool useRemoved,
                                bool useMoved, double* values, std::uint8_t* removed) {
    const auto reading = readingPoints(graphNr);
    GraphSlot& s = slot(graphNr);
    if (!reader_) {
        throw NumberedError(ErrorNumber::MapFileOpen, ErrorSource::MapFile,
                            "Error opening file: " + rawFile_);
    }
    reader_->setupGetInteger(s.channel);
    useRemoved = useRemoved && s.removedReady;
    useMoved = useMoved && s.movedReady;
    const std::vector<double>& table = s.table;
    const std::size_t topIndex = table.empty() ? 0 : table.size() - 1;
    constexpr long chunk = 65536;
    std::vector<std::uint16_t> samples(
        static_cast<std::size_t>(std::max(1L, std::min(chunk, count))));
    for (long done = 0; done < count; done += chunk) {
        const long n = std::min(chunk, count - done);
        reader_->copyChannelSamples(first + done, n, samples.data());
        for (long i = 0; i < n; ++i) {
            const long k = done + i;
            values[k] = table.empty() ? 0.0 : table[std::min<std::size_t>(samples[i], topIndex)];
            removed[k] = 0;
        }
        if (useRemoved || useMoved) {
            for (long i = 0; i < n; ++i) {
                const long k = done + i;
                const long loc = first + k;
                if (useRemoved && s.removed->pointRemoved(loc)) {
                    removed[k] = 1;
                    values[k] = 0;
                    continue;
                }
                if (useMoved) {
                    bool moved = false;
                    double v = 0;
                    s.moved->check4MovedPt(loc, moved, v);
                    if (moved) {
                        values[k] = v;
                    }
                }
            }
        }
        for (const MissingSamples::Run& r : notReceived_) {
            const long from = std::max(first + done, r.first),
                       to = std::min(first + done + n - 1, r.last);
            for (long loc = from; loc <= to; ++loc) {
                removed[loc - first] = 1;
                values[loc - first] = 0;
            }
        }
    }
}

void DataSet::copyGraphSamples(long graphNr, long firstLocation, long count, std::uint16_t* out) {
    const GraphSlot& s = slot(graphNr);
    if (!reader_) {
        throw NumberedError(ErrorNumber::MapFileOpen, ErrorSource::MapFile,
                            "Error opening file: " + rawFile_);
    }
    reader_->setupGetInteger(s.channel);
    reader_->copyChannelSamples(firstLocation, count, out);
}

void DataSet::copySamples(long firstLocation, long count, std::uint16_t* out) const {
    if (!reader_) {
        throw NumberedError(ErrorNumber::MapFileOpen, ErrorSource::MapFile,
                            "Error opening file: " + rawFile_);
    }
    reader_->copyChannelSamples(firstLocation, count, out);
}

bool DataSet::folderSettingsRange(double& start, double& end) const {
    const std::string name = setFile_->customFileName(CustomFileKind::FolderSettings, 1);
    if (!Paths::fileExists(name)) {
        return false;
    }
    SetFile folder;
    folder.setUp(name);
    try {
        start = folder.getSetDouble("settings", "Time1");
        end = folder.getSetDouble("settings", "Time2");
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

void DataSet::setPlotDataMaxMinAll(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                   long pointLimit, long& count, double& xmin, double& xmax,
                                   double& ymin, double& ymax) {
    double start = 0, end = 0;
    bool thinned = false;
    if (folderSettingsRange(start, end)) {
        setPlotDataMaxMinTimes(graphNr, x, y, pointLimit, count, start, end, thinned, xmin, xmax,
                               ymin, ymax);
        return;
    }
    buildSeries(graphNr, 1, pointsPerChannel_ - 1, pointLimit, x, y, count, thinned, xmin, xmax,
                ymin, ymax);
}

void DataSet::setPlotDataMaxMinTimes(long graphNr, std::vector<double>& x, std::vector<double>& y,
                                     long pointLimit, long& count, double startTime, double endTime,
                                     bool& thinned, double& xmin, double& xmax, double& ymin,
                                     double& ymax) {
    long first = 0, last = 0;
    locationRange(startTime, endTime, first, last);
    buildSeries(graphNr, first, last, pointLimit, x, y, count, thinned, xmin, xmax, ymin, ymax);
}

namespace {

void setSeriesResult(const SeriesThinning::Result& series, long& count, bool& thinned, double& xmin,
                     double& xmax, double& ymin, double& ymax) {
    count = series.count;
    thinned = series.thinned;
    if (series.count == 0) {
        xmin = xmax = ymin = ymax = 0;
        return;
    }
    xmin = series.xmin;
    xmax = series.xmax;
    ymin = series.ymin - 1E-8;
    ymax = series.ymax + 1E-8;
}

} // namespace

void DataSet::buildSeries(long graphNr, long first, long last, long pointLimit,
                          std::vector<double>& x, std::vector<double>& y, long& count,
                          bool& thinned, double& xmin, double& xmax, double& ymin, double& ymax) {
    const auto reading = readingPoints(graphNr);
    GraphSlot& s = slot(graphNr);
    const long top = pointsPerChannel_ - 1;
    if (!reader_ || top < 1 || first > top) {
        x.assign(1, 0.0);
        y.assign(1, 0.0);
        count = 0;
        thinned = false;
        xmin = xmax = ymin = ymax = 0;
        return;
    }
    const bool openClosed = showOpenClosedCircuit(graphNr);
    // As the calculations do, the point files are asked only when the section counts points.
    const bool hasRemoved = s.removedReady && removedPtCount(graphNr) > 0;
    const bool hasMoved = s.movedReady && graphHasMovedPts(graphNr) && !openClosed;
    const std::vector<double>& table = s.table;
    const std::size_t topIndex = table.empty() ? 0 : table.size() - 1;
    const double m = timeMultiplier();

    reader_->setupGetInteger(s.channel);
    const long runLast = std::min(last, top);
    SeriesThinning::Request request{first, runLast, pointLimit, t0_ / m, dt_ / m};
    // Samples never received are a gap in the series, as removed points are in the chart.
    for (const MissingSamples::Run& r : notReceived_) {
        request.gaps += r.last >= first && r.first <= runLast ? 1 : 0;
    }
    const bool hasGaps = request.gaps > 0;
    if (!openClosed && !hasRemoved && !hasMoved && !hasGaps && !table.empty() && first <= runLast) {
        if (!s.wordOrderReady) {
            s.wordOrder = SeriesThinning::wordTable(table);
            s.wordOrderReady = true;
        }
        if (!s.wordOrder.order.empty()) {
            SeriesThinning::Words words;
            words.first = reader_->channelWords(first, runLast - first + 1, words.stride);
            words.order = &s.wordOrder;
            words.table = table.data();
            setSeriesResult(SeriesThinning::minMaxWords(request, words, x, y), count, thinned, xmin,
                            xmax, ymin, ymax);
            return;
        }
    }
    std::vector<std::uint16_t> samples;
    auto values = [&](long loc, long n, double* v, std::uint8_t* keep) {
        samples.resize(static_cast<std::size_t>(n));
        copySamples(loc, n, samples.data());
        const std::uint16_t* sample = samples.data();
        if (openClosed) {
            for (long k = 0; k < n; ++k) {
                v[k] = sample[k] > 16382 ? 1.0 : 0.0;
            }
        } else if (table.empty()) {
            std::fill(v, v + n, 0.0);
        } else {
            // A sample beyond the table (a damaged file) reads as the table's last entry.
            const double* tab = table.data();
            for (long k = 0; k < n; ++k) {
                const std::size_t i = sample[k];
                v[k] = tab[i < topIndex ? i : topIndex];
            }
        }
        if (!hasRemoved && !hasMoved && !hasGaps) {
            return false;
        }
        for (long k = 0; k < n; ++k) {
            const long l = loc + k;
            keep[k] = 1;
            if (hasRemoved && s.removed->pointRemoved(l)) {
                keep[k] = 0;
                continue;
            }
            if (hasMoved) {
                bool moved = false;
                double movedValue = 0;
                s.moved->check4MovedPt(l, moved, movedValue);
                if (moved) {
                    v[k] = movedValue;
                }
            }
        }
        for (const MissingSamples::Run& r : notReceived_) {
            for (long l = std::max(loc, r.first); l <= std::min(loc + n - 1, r.last); ++l) {
                keep[l - loc] = SeriesThinning::Gap;
            }
        }
        return true;
    };
    setSeriesResult(SeriesThinning::minMax(request, values, x, y), count, thinned, xmin, xmax, ymin,
                    ymax);
}

// ---------------------------------------------------------------------------------------------
// Removed and moved points

void DataSet::beginPointEdits(long graphNr) {
    GraphSlot& s = slot(graphNr);
    if (!s.movedReady || !s.removedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be edited in sub-graphs");
    }
    if (pendingEdits_) {
        throw NumberedError(ErrorNumber::InvalidArgument, ErrorSource::DataSet,
                            "Point edits of graph " + std::to_string(pendingEdits_->graphNr) +
                                " are still going on");
    }
    // Asked before the lock, so that a read-only set is left without even a lock file.
    if (!IniFile::isWritable(setFilePath_)) {
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + setFilePath_ +
                                " cannot be written (read-only); no point was changed");
    }
    auto p = std::make_unique<PendingEdits>();
    p->graphNr = graphNr;
    p->lock = std::make_unique<FileLock>(setFilePath_);
    // Another process may have changed the point files while we waited for the lock.
    setUpPointObjects(graphNr);
    for (const auto kind : {CustomFileKind::RemovedPoints, CustomFileKind::MovedPointsFirst,
                            CustomFileKind::MovedPointsSecond}) {
        p->files.emplace_back(setFile_->customFileName(kind, static_cast<int>(s.eventNr)));
    }
    pendingEdits_ = std::move(p);
}

void DataSet::cancelPointEdits(long graphNr) {
    if (!pendingEdits_ || pendingEdits_->graphNr != graphNr) {
        return;
    }
    for (const FileSnapshot& f : pendingEdits_->files) {
        f.restore();
    }
    pendingEdits_.reset();
    setUpPointObjects(graphNr);
}

void DataSet::endPointEdits(long graphNr) {
    if (!pendingEdits_ || pendingEdits_->graphNr != graphNr) {
        return;
    }
    const GraphSlot& s = slot(graphNr);
    // The point files are the truth: the counters are written as they count, which also
    // mends a counter left behind by an edit that was killed.
    bool written = true;
    for (const auto& [key, count] : {std::pair<const char*, long>{"Removed", s.removed->count()},
                                     {"Moved", s.moved->count()}}) {
        if (getGraphIniValDefault(graphNr, key, 0) != count) {
            written = written && setFile_->writeStrInCurSet(s.section, key, std::to_string(count));
        }
    }
    if (!written) {
        cancelPointEdits(graphNr);
        throw NumberedError(ErrorNumber::FileAccess, ErrorSource::DataSet,
                            "The set file " + setFilePath_ +
                                " could not be written; the points were left as they were");
    }
    pendingEdits_.reset();
}

namespace {

// Runs one point edit as a step of its own unless a batch of edits is going on.
template <typename Store> void pointEdit(DataSet& ds, bool inBatch, long graphNr, Store store) {
    if (inBatch) {
        store();
        return;
    }
    ds.beginPointEdits(graphNr);
    try {
        store();
        ds.endPointEdits(graphNr);
    } catch (const std::exception&) {
        ds.cancelPointEdits(graphNr);
        throw;
    }
}

} // namespace

void DataSet::storeRemovedPt(double time, long graphNr, long) {
    GraphSlot& s = slot(graphNr);
    if (!s.removedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be removed from sub-graphs");
    }
    const long location = locationOfTime(time);
    pointEdit(*this, pendingEdits_ != nullptr, graphNr, [&] {
        if (!s.removed->pointRemoved(location)) {
            s.removed->storeRemovedPtInSortedFile(location);
        }
    });
}

void DataSet::storeMovedPt(long graphNr, long, double time, double newValue) {
    storeMovedPtAtLocation(graphNr, locationOfTime(time), newValue);
}

void DataSet::storeMovedPtAtLocation(long graphNr, long location, double newValue) {
    GraphSlot& s = slot(graphNr);
    if (!s.movedReady) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, ErrorSource::DataSet,
                            "Points can only be moved in sub-graphs");
    }
    pointEdit(*this, pendingEdits_ != nullptr, graphNr, [&] {
        bool alreadyMoved = false;
        s.moved->storeMovedPtInFile(location, newValue, alreadyMoved);
    });
}

long DataSet::removedPtCount(long graphNr) const {
    const FileLock reading(setFilePath_, FileLock::Mode::Shared);
    const GraphSlot& s = slot(graphNr);
    return s.removedReady ? s.removed->count() : 0;
}

long DataSet::movedPtCount(long graphNr) const {
    const FileLock reading(setFilePath_, FileLock::Mode::Shared);
    const GraphSlot& s = slot(graphNr);
    return s.movedReady ? s.moved->count() : 0;
}

bool DataSet::graphHasRemovedPts(long graphNr) const {
    return !notReceived_.empty() || removedPtCount(graphNr) > 0;
}

bool DataSet::graphHasMovedPts(long graphNr) const {
    return movedPtCount(graphNr) > 0;
}
