/*
 * Pins down the numbered errors: each ErrorNumber's value and text, as errorNumberValue and
 * errorNumberText give them. It also checks the number, source and description that NumberedError
 * carries, and the text of each ErrorSource constant. NumberedError is compared to a name through
 * is(), and what() gives its description.
 */
#include "core/base/ErrorNumber.h"
#include "core/base/ErrorSource.h"
#include "core/base/NumberedError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Messages show these numbers and callers compare them: a renumbering must fail here.
TEST(ErrorNumber, EveryNumberKeepsItsValueAndText) {
    const struct {
        ErrorNumber number;
        long value;
        const char* text;
    } cases[] = {
        {ErrorNumber::SimulatorPagesMissing, 4, "Settings pages missing"},
        {ErrorNumber::InvalidArgument, 5, "Invalid procedure call or argument"},
        {ErrorNumber::Overflow, 6, "Overflow"},
        {ErrorNumber::SubscriptOutOfRange, 9, "Subscript out of range"},
        {ErrorNumber::SimulatorFolderNotWritten, 9, "Subscript out of range"},
        {ErrorNumber::DivisionByZero, 11, "Division by zero"},
        {ErrorNumber::FileNotFound, 53, "File not found"},
        {ErrorNumber::FileAlreadyExists, 58, "File already exists"},
        {ErrorNumber::DiskFull, 61, "Disk full"},
        {ErrorNumber::InputPastEndOfFile, 62, "Input past end of file"},
        {ErrorNumber::FileAccess, 75, "Path/File access error"},
        {ErrorNumber::ObjectNotSet, 91, "Object variable not set"},
        {ErrorNumber::EntryPointNotFound, 453, "Can't find DLL entry point"},
        {ErrorNumber::GraphNumberTooLarge, 3001, "Graph number too large for point files"},
        {ErrorNumber::NotOneCharacter, 3130, "Separator not one character"},
        {ErrorNumber::SamplesNotTwoBytes, 3151, "Samples not two bytes"},
        {ErrorNumber::MapFileOpen, 3152, "Error opening file"},
        {ErrorNumber::StringNotFound, 3242, "String not found"},
        {ErrorNumber::InvalidNumber, 3245, "Invalid number"},
        {ErrorNumber::IntegerOverflow, 3246, "Integer overflow"},
        {ErrorNumber::LookupTableNotCreated, 3250, "Cannot create lookup table"},
        {ErrorNumber::DataFolderNotFound, 3270, "Data directory not found"},
        {ErrorNumber::RecorderNotFound, 8193, "QuenloII not found"},
        {ErrorNumber::PluginNotLoaded, 8200, "Control plugin not loaded"},
    };
    // Collects the distinct texts: the 24 cases hold 23, since two names share 9 and its text.
    std::set<std::string> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // errorNumberValue gives the plain number that messages show, compared here as a long.
        EXPECT_EQ(errorNumberValue(c.number), c.value);
        EXPECT_EQ(errorNumberText(c.number), c.text);
        // Built for every case, so number() must equal errorNumberValue and is() must accept the
        // name the error was made from, the shared 9 included.
        const NumberedError e(c.number, "Source", "description");
        EXPECT_EQ(e.number(), c.value);
        EXPECT_TRUE(e.is(c.number));
        texts.insert(c.text);
    }
    // Only the simulator's 9 shares a number, and so a text.
    EXPECT_EQ(texts.size(), std::size(cases) - 1);
}

TEST(ErrorNumber, UnnamedNumberHasAFallbackText) {
    // A value that no name holds gets the fallback text rather than an empty one.
    EXPECT_EQ(errorNumberText(static_cast<ErrorNumber>(12345)), "Unknown error");
}

// One error built from a name, a source and a description must give back each part unchanged.
TEST(NumberedError, CarriesTheTripleAndComparesByNumber) {
    const NumberedError e(ErrorNumber::MapFileOpen, "Map File", "Error opening file: x.raw");
    EXPECT_EQ(e.number(), 3152);
    EXPECT_EQ(e.source(), "Map File");
    EXPECT_EQ(e.description(), "Error opening file: x.raw");
    // what() is the description alone, without the source or the number.
    EXPECT_STREQ(e.what(), "Error opening file: x.raw");
    EXPECT_TRUE(e.is(ErrorNumber::MapFileOpen));
    // The error made as 3152 must not match the name for 3151.
    EXPECT_FALSE(e.is(ErrorNumber::SamplesNotTwoBytes));
}

// Users read the sources beside the number: each text stays as it is.
TEST(ErrorSource, EverySourceKeepsItsText) {
    // Several texts differ from their member names, such as SettingsValues giving iniFunctions and
    // DeviceConnection giving USBforQN2.
    const struct {
        const char* source;
        const char* text;
    } cases[] = {
        {ErrorSource::SetFile, "Set File Object"},
        {ErrorSource::MapFile, "Map File"},
        {ErrorSource::DataSet, "Data Set"},
        {ErrorSource::Graph, "Graph Object"},
        {ErrorSource::LookupTable, "Lookup Table"},
        {ErrorSource::VodRegions, "VOD Regions"},
        {ErrorSource::RawFileSettings, "Raw File Settings"},
        {ErrorSource::RawDataOrder, "Raw Data Order"},
        {ErrorSource::TestDataModel, "Test Data Model"},
        {ErrorSource::SettingsValues, "iniFunctions"},
        {ErrorSource::UserFolders, "Zandor ini file"},
        {ErrorSource::FileSnapshot, "File Snapshot"},
        {ErrorSource::RemovedPoints, "Removed Points"},
        {ErrorSource::MovedPoints, "Moved Points"},
        {ErrorSource::DataExport, "Data Export"},
        {ErrorSource::ExportFile, "Export File"},
        {ErrorSource::ExportWorkbook, "Excel Workbook"},
        {ErrorSource::RecorderSimulator, "Recorder Simulator"},
        {ErrorSource::DeviceConnection, "USBforQN2"},
        {ErrorSource::UsbControl, "QuenloII_USB"},
        {ErrorSource::Program, "QN2Analyze"},
    };
    for (const auto& c : cases) {
        // EXPECT_STREQ compares characters, so only the text counts, not where the string is
        // stored.
        EXPECT_STREQ(c.source, c.text);
    }
}
