/*
 * Tests IniFile against real files in a temporary folder and, for the cache checks, against a
 * MemoryFiles service mounted under a path prefix. Each case writes exact bytes with writeBytes,
 * calls readValue, readInt, readAll, sectionNames or writeValue, and compares the answer or the
 * bytes read back with readBytes. The read tests fix the parsing rules: names match without regard
 * to case, blanks and one pair of matching quotes are stripped, the first duplicate wins, all
 * three line-end styles work, and Windows-1252 text comes back as UTF-8. The write tests check
 * that only one line changes, that values which cannot be stored are refused, and how the file is
 * replaced on disk: by a new inode, in place, or not at all.
 */
#include "core/base/IniFile.h"

#include "core/base/MemoryFiles.h"
#include "core/base/Services.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One read scenario: the file's full bytes, the section and key asked for, and the value expected;
// std::nullopt means the key must read as absent.
struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniFileRead, FollowsTheProfileRules) {
    // At 100000 bytes this line is far beyond the 707-character value cut, and the "very long
    // line" case checks that the key after it is still found.
    const std::string longLine(100000, 'x');
    // The "NUL ends the value" content is built with an explicit length of 14, because a plain
    // literal would stop at the embedded NUL and lose "cd\r\n".
    const ReadCase cases[] = {
        {"plain", "[settings]\r\nNrChannels=1\r\n", "settings", "NrChannels", "1"},
        {"names without regard to case", "[Settings]\r\nnrchannels=2\r\n", "SETTINGS", "NRCHANNELS",
         "2"},
        {"blanks trimmed", "  [ settings ]  \r\n  key  =  a value  \r\n", "settings", "key",
         "a value"},
        {"double quotes removed", "[s]\r\nk=\"  quoted \"\r\n", "s", "k", "  quoted "},
        {"single quotes removed", "[s]\r\nk='x'\r\n", "s", "k", "x"},
        {"unmatched quotes kept", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'"},
        {"first duplicate key wins", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
        {"first duplicate section wins", "[s]\r\na=1\r\n[s]\r\nb=2\r\n", "s", "b", std::nullopt},
        {"comment line holds no key", "[s]\r\n;k=1\r\n", "s", ";k", std::nullopt},
        {"line without = holds no key", "[s]\r\nk\r\nk=3\r\n", "s", "k", "3"},
        {"text before first section", "k=0\r\n[s]\r\nk=1\r\n", "s", "k", "1"},
        {"key outside any section", "k=0\r\n", "", "k", std::nullopt},
        {"value holding = and ]", "[s]\r\nk=a=b]c\r\n", "s", "k", "a=b]c"},
        {"LF line ends", "[s]\nk=1\nj=2\n", "s", "j", "2"},
        {"CR line ends", "[s]\rk=1\rj=2\r", "s", "j", "2"},
        {"no line end at the end", "[s]\r\nk=last", "s", "k", "last"},
        {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
        {"absent section", "[s]\r\nk=1\r\n", "t", "k", std::nullopt},
        {"empty file", "", "s", "k", std::nullopt},
        {"no sections", "just text\r\nmore\r\n", "s", "k", std::nullopt},
        {"key in the next section only", "[s]\r\n[t]\r\nk=1\r\n", "s", "k", std::nullopt},
        {"NUL ends the value", std::string("[s]\r\nk=ab\0cd\r\n", 14), "s", "k", "ab"},
        {"very long line", "[s]\r\nk=" + longLine + "\r\nj=2\r\n", "s", "j", "2"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\n", "s", "k", "\xC3\xA9"},
        {"Windows-1252 text", "[s]\r\nk=caf\xE9 \x80\r\n", "s", "k", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Windows-1252 key", "[s]\r\n\xE9t\xE9=1\r\n", "s", "\xC3\xA9t\xC3\xA9", "1"},
    };
    TempDir dir;
    // Every case overwrites the same f.ini, so each one also checks that the previous case's parse
    // is not reused for the new bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("f.ini"), c.content);
        EXPECT_EQ(IniFile::readValue(dir.file("f.ini"), c.section, c.key), c.expected);
        // Again from the parse kept of the unchanged file.
        EXPECT_EQ(IniFile::readValue(dir.file("f.ini"), c.section, c.key), c.expected);
        // Read whole, the file answers the same, by names in lower case.
        auto lower = [](std::string n) {
            // The cast to unsigned char matters: std::tolower on a negative char, which any byte
            // above 0x7F is, is undefined.
            for (char& ch : n) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            return n;
        };
        const IniFile::Sections all = IniFile::readAll(dir.file("f.ini"));
        std::optional<std::string> whole;
        // The "key outside any section" case asks for section "", so readAll must not expose keys
        // found before the first header under an empty section name.
        const auto sec = all.find(lower(c.section));
        // count is checked before at, because at throws std::out_of_range for a missing key where
        // the expected answer is std::nullopt.
        if (sec != all.end() && sec->second.count(lower(c.key))) {
            whole = sec->second.at(lower(c.key));
        }
        EXPECT_EQ(whole, c.expected);
    }
}

// 800 bytes are written and 707 are expected back, so the cut lands inside the value.
TEST(IniFileRead, CutsValuesAt707Characters) {
    TempDir dir;
    writeBytes(dir.file("f.ini"), "[s]\r\nk=" + std::string(800, 'a') + "\r\n");
    EXPECT_EQ(*IniFile::readValue(dir.file("f.ini"), "s", "k"), std::string(707, 'a'));
    // 707 characters, not bytes: a two-byte character counts once.
    writeBytes(dir.file("f.ini"), "[s]\r\nk=" + std::string(800, '\xE9') + "\r\n");
    // Each lone high byte is read as Windows-1252 and becomes two UTF-8 bytes, so 707 characters
    // come back as 1414 bytes.
    const auto v = *IniFile::readValue(dir.file("f.ini"), "s", "k");
    EXPECT_EQ(v.size(), 2u * 707);
}

TEST(IniFileRead, MissingFileGivesNothing) {
    TempDir dir;
    EXPECT_EQ(IniFile::readValue(dir.file("absent.ini"), "s", "k"), std::nullopt);
    // With no file at all, readInt returns the caller's default rather than 0.
    EXPECT_EQ(IniFile::readInt(dir.file("absent.ini"), "s", "k", -30000), -30000);
}

TEST(IniFileRead, IntegersTakeSignAndLeadingDigits) {
    // Parsing takes an optional sign and then leading digits: "3.9" stops at the period and gives
    // 3, and "B" and "-x" give 0. Only the empty value gives the default -30000. "2147483648" is
    // one past the 32-bit maximum, and the expected result is INT32_MIN.
    const struct {
        const char* value;
        long expected;
    } cases[] = {{"42", 42}, {"  42abc", 42}, {"B", 0},   {"-17", -17},
                 {"+5", 5},  {"", -30000},    {"3.9", 3}, {"2147483648", INT32_MIN},
                 {"-x", 0}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeBytes(dir.file("f.ini"), std::string("[s]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(IniFile::readInt(dir.file("f.ini"), "s", "k", -30000), c.expected);
        // operator[] works on the temporary map returned by readAll; section "s" and key "k" are
        // always present here, so nothing is inserted.
        EXPECT_EQ(IniFile::intOf(IniFile::readAll(dir.file("f.ini"))["s"]["k"], -30000),
                  c.expected);
    }
}

// One write scenario: the file's bytes before the call, the section, key and value written, and
// the exact bytes expected afterwards.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// "K" matches "k" without regard to case. The matched line is rewritten as key=value, dropping its
// blanks and trailing "; x", while every other line keeps its LF ending. A new key goes after the
// section's last key, ahead of blank and comment lines. Without a byte-order mark the file is
// stored as Windows-1252, and the last character, which has no form there, is written as '?'.
TEST(IniFileWrite, ChangesOnlyTheOneLine) {
    const WriteCase cases[] = {
        {"replace keeps other bytes", "; top\n[s]\nk = old ; x\n\nj=2\n", "s", "K", "new",
         "; top\n[s]\nk=new\n\nj=2\n"},
        {"new key after the last key of its section",
         "[s]\r\na=1\r\n\r\n;comment\r\n[t]\r\nb=2\r\n", "s", "c", "3",
         "[s]\r\na=1\r\nc=3\r\n\r\n;comment\r\n[t]\r\nb=2\r\n"},
        {"new key into an empty section", "[s]\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
        {"new section at the end", "[s]\r\na=1\r\n", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
        {"last line without line end", "[s]\r\na=1", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
        {"new key after a last key without line end", "[s]\r\na=1", "s", "k", "v",
         "[s]\r\na=1\r\nk=v\r\n"},
        {"UTF-8 file stays UTF-8", "\xEF\xBB\xBF[s]\r\n", "s", "k", "\xC3\xA9",
         "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\n"},
        {"Windows-1252 on disk", "", "s", "k", "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD",
         "[s]\r\nk=\xE9\x80?\r\n"},
        {"value holding = and ]", "", "s", "k", "a=b]", "[s]\r\nk=a=b]\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.file("f.ini"), c.before);
        // writeValue must report success on each case before its bytes are compared.
        EXPECT_TRUE(IniFile::writeValue(dir.file("f.ini"), c.section, c.key, c.value));
        EXPECT_EQ(readBytes(dir.file("f.ini")), c.after);
    }
}

TEST(IniFileWrite, CreatesANewFileExactly) {
    TempDir dir;
    ASSERT_TRUE(IniFile::writeValue(dir.file("new.qn2"), "settings", "NrChannels", "1"));
    EXPECT_EQ(readBytes(dir.file("new.qn2")), "[settings]\r\nNrChannels=1\r\n");
    EXPECT_EQ(*IniFile::readValue(dir.file("new.qn2"), "settings", "NrChannels"), "1");
}

// Each refused input would either break the line structure or could not be read back as the same
// key, so writeValue returns false and leaves the file untouched.
TEST(IniFileWrite, RefusesWhatCannotBeStoredAndLeavesTheFile) {
    TempDir dir;
    const std::string before = "[s]\r\nk=1\r\n";
    const struct {
        const char* name;
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"line break in value", "s", "k", "a\r\n[x]"},
        {"LF in value", "s", "k", "a\nb"},
        {"NUL in value", "s", "k", std::string("a\0b", 3)},
        {"= in key", "s", "a=b", "1"},
        {"] in section", "s]", "k", "1"},
        {"empty key", "s", "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is reset before each case, so a write that slipped through would show up as a
        // byte difference here.
        writeBytes(dir.file("f.ini"), before);
        EXPECT_FALSE(IniFile::writeValue(dir.file("f.ini"), c.section, c.key, c.value));
        EXPECT_EQ(readBytes(dir.file("f.ini")), before);
    }
}

TEST(IniFileWrite, ReadOnlyFileAndMissingFolderAreLeftAlone) {
    TempDir dir;
    const std::string before = "[s]\r\nk=1\r\n";
    writeBytes(dir.file("ro.ini"), before);
    ::chmod(dir.file("ro.ini").c_str(), 0444);
    EXPECT_FALSE(IniFile::isWritable(dir.file("ro.ini")));
    EXPECT_FALSE(IniFile::writeValue(dir.file("ro.ini"), "s", "k", "2"));
    EXPECT_EQ(readBytes(dir.file("ro.ini")), before);
    // No intermediate folders are created for a missing path, as the check after it shows.
    EXPECT_FALSE(IniFile::writeValue(dir.file("no/such/folder.ini"), "s", "k", "2"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// The write goes through the symbolic link to its target: the link stays a link, the target gets
// the new bytes and keeps mode 0640.
TEST(IniFileWrite, ReplacesAtomicallyKeepingModeAndLinks) {
    TempDir dir;
    writeBytes(dir.file("real.ini"), "[s]\r\nk=1\r\n");
    ::chmod(dir.file("real.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
    ASSERT_TRUE(IniFile::writeValue(dir.file("link.ini"), "s", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(readBytes(dir.file("real.ini")), "[s]\r\nk=2\r\n");
    struct stat st {};
    ::stat(dir.file("real.ini").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // Only real.ini and link.ini remain, so no temporary used for the replacement is left in the
    // folder.
    EXPECT_EQ(entries, 2);
}

} // namespace

namespace {

TEST(IniFileWrite, AnUnchangedValueLeavesTheFileAlone) {
    TempDir dir;
    const std::string f = dir.file("f.ini");
    writeBytes(f, "[s]\nk=1\n");
    struct stat before {
    }, after{};
    ::stat(f.c_str(), &before);
    // Writing the value already stored succeeds and keeps the inode, so the file was not
    // rewritten.
    EXPECT_TRUE(IniFile::writeValue(f, "s", "k", "1"));
    ::stat(f.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(IniFile::writeValue(f, "s", "k", "2"));
    ::stat(f.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino); // replaced, not rewritten in place
    EXPECT_EQ(readBytes(f), "[s]\nk=2\n");
}

} // namespace

namespace {

TEST(IniFileWrite, AWritableFileWithNoRoomForATemporaryBesideItIsWrittenInPlace) {
    TempDir dir;
    // Each case is a file whose temporary cannot be made beside it. The long name is 250 + 4 = 254
    // bytes, so "." + name + ".XXXXXX" needs 262 bytes, over the 255-byte limit.
    struct Case {
        std::string name;
        std::string file;
        std::string folderToLock; // made read-only for the write (only without the superuser)
    };
    // "." + name + ".XXXXXX" no longer fits the 255 bytes of a file name.
    std::vector<Case> cases = {
        {"name too long for a temporary name", dir.file(std::string(250, 'n') + ".qn2"), ""}};
    // The superuser can write into a folder of mode 0555, so the read-only folder case is added
    // only for other users.
    if (::geteuid() != 0) {
        std::filesystem::create_directories(dir.file("ro"));
        cases.push_back({"folder not writable", dir.file("ro/set.qn2"), dir.file("ro")});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.file, "[settings]\r\nMoved=1\r\nTitle=long enough to shrink\r\n");
        if (!c.folderToLock.empty()) {
            ::chmod(c.folderToLock.c_str(), 0555);
        }
        struct stat before {
        }, after{};
        ::stat(c.file.c_str(), &before);
        // Three writes cover the in-place cases: one keeps the size ("1" to "2"), one shrinks the
        // file, which must then be cut at its new end, and one grows it.
        EXPECT_TRUE(IniFile::writeValue(c.file, "settings", "Moved", "2"));
        EXPECT_TRUE(IniFile::writeValue(c.file, "settings", "Title", "short"));
        EXPECT_TRUE(IniFile::writeValue(c.file, "settings", "Added", "grows the file"));
        ::stat(c.file.c_str(), &after);
        // An unchanged inode shows that all three writes went into the existing file, not into a
        // replacement.
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(readBytes(c.file),
                  "[settings]\r\nMoved=2\r\nTitle=short\r\nAdded=grows the file\r\n");
        if (!c.folderToLock.empty()) {
            ::chmod(c.folderToLock.c_str(), 0755);
        }
    }
}

// Reads keep the last parse of a file; another writer's change must still be seen at the next
// read, even one that keeps the file's size, inode and modification time.
TEST(IniFileRead, AFileChangedBetweenReadsIsReadAnew) {
    // The after bytes give the file's new content; a and b are the values expected for keys a and
    // b of section "s", and sections lists the section names expected in order.
    const struct {
        const char* name;
        std::string after;
        std::optional<std::string> a, b;
        std::vector<std::string> sections;
    } cases[] = {
        {"values changed, same size", "[s]\r\na=3\r\nb=4\r\n", "3", "4", {"s"}},
        {"key moved to another section",
         "[s]\r\na=1\r\n[t]\r\nb=2\r\n",
         "1",
         std::nullopt,
         {"s", "t"}},
        {"section renamed", "[S2]\r\na=1\r\nb=2\r\n", std::nullopt, std::nullopt, {"S2"}},
        {"emptied", "", std::nullopt, std::nullopt, {}},
    };
    const std::string before = "[s]\r\na=1\r\nb=2\r\n";
    TempDir dir;
    // Installing the MemoryFiles as the files service for this scope sends the IniFile calls for
    // the mounted prefix to memory, while the TempDir path still goes to disk.
    const auto memory = std::make_shared<MemoryFiles>();
    memory->mount("/ini-test-memory/");
    Services withMemory = services();
    withMemory.files = memory;
    const ScopedServices scope(withMemory);
    for (const auto& c : cases) {
        for (const std::string& path : {dir.file("f.ini"), std::string("/ini-test-memory/f.ini")}) {
            SCOPED_TRACE(std::string(c.name) + " in " + path);
            const bool inMemory = memory->inside(path);
            const auto write = [&](const std::string& bytes) {
                if (inMemory) {
                    memory->open(path) = bytes;
                } else {
                    writeBytes(path, bytes); // in place: the inode stays
                }
            };
            write(before);
            struct stat first {};
            ::stat(path.c_str(), &first);
            EXPECT_EQ(IniFile::readValue(path, "s", "a"), "1");
            EXPECT_EQ(IniFile::readValue(path, "s", "b"), "2");
            // These first reads leave a kept parse of the old content, which the later reads must
            // not reuse.
            EXPECT_EQ(IniFile::sectionNames(path), std::vector<std::string>{"s"});
            write(c.after);
            if (!inMemory) {
                // Another writer that also sets the time back.
                const timespec times[2] = {first.st_atim, first.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            }
            EXPECT_EQ(IniFile::readValue(path, "s", "a"), c.a);
            EXPECT_EQ(IniFile::readValue(path, "s", "b"), c.b);
            EXPECT_EQ(IniFile::sectionNames(path), c.sections);
            // Our own write is seen by the next read as well.
            ASSERT_TRUE(IniFile::writeValue(path, "s", "a", "5"));
            EXPECT_EQ(IniFile::readValue(path, "s", "a"), "5");
        }
    }
    // A file removed is gone for the reads too.
    std::filesystem::remove(dir.file("f.ini"));
    memory->remove("/ini-test-memory/f.ini");
    for (const std::string& path : {dir.file("f.ini"), std::string("/ini-test-memory/f.ini")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(IniFile::readValue(path, "s", "a"), std::nullopt);
        EXPECT_TRUE(IniFile::sectionNames(path).empty());
    }
}

TEST(IniFileRead, FilesThatAreNotRegularFilesAreNotRead) {
    TempDir dir;
    // A FIFO, a link to /dev/zero and a folder are each named like an ini file; none of them may
    // be read or written.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.ini"));
    std::filesystem::create_directories(dir.file("folder.ini"));
    for (const char* name : {"fifo.ini", "zero.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        // Would block forever on the FIFO and never end on /dev/zero.
        EXPECT_EQ(IniFile::readValue(dir.file(name), "s", "k"), std::nullopt);
        EXPECT_FALSE(IniFile::writeValue(dir.file(name), "s", "k", "1"));
    }
    // The FIFO is still a FIFO afterwards, so the refused write did not replace it with a regular
    // file.
    EXPECT_EQ(std::filesystem::status(dir.file("fifo.ini")).type(),
              std::filesystem::file_type::fifo);
}

} // namespace
