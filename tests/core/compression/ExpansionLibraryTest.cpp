/*
 * Checks how ExpansionLibrary hands compressed data files to the expansion library and how it
 * expands whole data sets. The fixture copies the current Services, replaces its expand entry with
 * recordingExpand and installs the copy through a ScopedServices held in an optional. Each test of
 * the fixture can therefore see exactly which input and output paths reach the library, and can
 * choose what the library returns. TearDown destroys the ScopedServices after each test. The last
 * test loads the real library and checks the RawFileCompressed and CmpToRawDone settings around an
 * expansion.
 */
#include "core/compression/ExpansionLibrary.h"
#include "core/codec/CmpFile.h"
#include "core/base/IniFile.h"
#include "core/base/Services.h"
#include "core/base/SettingsValues.h"
#include "tests/core/codec/CmpSamples.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// Shared by recordingExpand and the tests; SetUp clears it, so each test sees only the calls its
// own paths caused.
std::vector<std::pair<std::string, std::string>> calls;
// What the fake returns; 0 lets expandCompressedDataFile succeed, and the end of
// OnlyTheExtensionIsTakenOff shows that 7 makes it return false.
std::int32_t callResult = 0;

std::int32_t recordingExpand(const char* in, const char* out) {
    calls.emplace_back(in, out);
    return callResult;
}

class ExpansionLibraryFake : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        callResult = 0;
        // Only expand is replaced; every other entry keeps the value services() gives.
        Services fake = services();
        fake.expand = &recordingExpand;
        expand.emplace(fake);
    }
    void TearDown() override { expand.reset(); }
    std::optional<ScopedServices> expand;
};

TEST_F(ExpansionLibraryFake, PathLengthLimitAndExactNames) {
    // 1 + 233 + 4 = 238 characters is the longest path accepted. at239 is one longer and is
    // refused without reaching the library, which is why the expected calls below hold no entry
    // for it.
    const std::string at238 = "/" + std::string(233, 'a') + ".cmp";
    const std::string at239 = "/" + std::string(234, 'a') + ".cmp";
    ASSERT_EQ(at238.size(), 238u);
    EXPECT_TRUE(ExpansionLibrary::expandCompressedDataFile(at238));
    EXPECT_FALSE(ExpansionLibrary::expandCompressedDataFile(at239));
    // The second, shorter names reach the library without anything left of the first ones.
    EXPECT_TRUE(ExpansionLibrary::expandCompressedDataFile("/d/t.cmp"));
    // Each output is its input less the four-character extension: 238 - 4 = 234 characters.
    const decltype(calls) expected{{at238, at238.substr(0, 234)}, {"/d/t.cmp", "/d/t"}};
    EXPECT_EQ(calls, expected);
}

TEST_F(ExpansionLibraryFake, OnlyTheExtensionIsTakenOff) {
    const struct {
        const char* path;
        bool called;
        const char* output;
    } cases[] = {
        {"/data/old.cmp.d/shot 1.cmp", true, "/data/old.cmp.d/shot 1"},
        {"/data/shot.CMP", true, "/data/shot"},
        {"/data/shot.cmp.bak", false, ""},
        {"/data/shot.raw", false, ""},
        {"", false, ""},
    };
    // Only a final extension, in either case, is taken off. A .cmp inside a folder name stays, and
    // a path ending any other way, the empty one included, never reaches the library.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared per case so the size check counts only this path's call.
        calls.clear();
        EXPECT_EQ(ExpansionLibrary::expandCompressedDataFile(c.path), c.called);
        ASSERT_EQ(calls.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(calls[0].second, c.output);
        }
    }
    callResult = 7;
    EXPECT_FALSE(ExpansionLibrary::expandCompressedDataFile("/data/shot.cmp"));
}

// The opening's expansion step with the real library: expanded once, flagged, never again.
TEST(ExpansionLibrary, SetIsExpandedOnceAndFlagged) {
    // The library is loaded by name; this test program does not sit beside it.
    ::setenv("QN2_EXPAND_LIBRARY", QN2_EXPAND_LIBRARY, 1);
    TempDir dir;
    const Bytes samples = modelRawFile(0.7);
    writeFile(dir.file("s.raw"), samples);
    ASSERT_EQ(CmpFile::compressFile(dir.file("s.raw"), dir.file("s.cmp")), CmpError::None);
    // With the raw file gone, the comparison below can pass only if expansion wrote it again.
    std::filesystem::remove(dir.file("s.raw"));
    const std::string set = dir.file("s.qn2");
    IniFile::writeValue(set, "settings", "RawFileCompressed", "T");
    EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(set), ExpansionLibrary::SetExpansion::Expanded);
    EXPECT_EQ(readFile(dir.file("s.raw")), samples);
    EXPECT_EQ(SettingsValues::getIniStr(set, "settings", "CmpToRawDone", ""), "T");
    // A missing compressed file makes expansion fail, so NotNeeded here can only come from the
    // CmpToRawDone flag written above.
    std::filesystem::remove(dir.file("s.cmp"));
    EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(set), ExpansionLibrary::SetExpansion::NotNeeded);

    // A damaged compressed file: failure, no raw data file, no flag.
    const std::string bad = dir.file("b.qn2");
    IniFile::writeValue(bad, "settings", "RawFileCompressed", "T");
    // Random bytes are not a compressed data file, so expansion must fail.
    writeFile(dir.file("b.cmp"), randomBytes(1000, 1));
    EXPECT_EQ(ExpansionLibrary::expandSetIfCompressed(bad), ExpansionLibrary::SetExpansion::Failed);
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.raw")));
    // The default "absent" tells a missing key apart from an empty value.
    EXPECT_EQ(SettingsValues::getIniStr(bad, "settings", "CmpToRawDone", "absent"), "absent");
}

} // namespace
