#include "core/base/MemoryFiles.h"
#include "core/base/AtomicFile.h"
#include "core/base/HeldFile.h"
#include "core/base/Services.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// Each kind of path through the same operations: a file of the mounted folder and a held file
// live in memory only, a path outside both reaches the disk below.
TEST(MemoryFiles, MountedHeldAndOutsidePaths) {
    TempDir dir;
    MemoryFiles memory;
    memory.mount("/memory-files-test/");
    FileSystem& files = memory;
    const struct {
        const char* name;
        std::string path;
        bool inMemory;
    } cases[] = {
        {"mounted", "/memory-files-test/a.bin", true},
        {"held", dir.file("held.bin"), true},
        {"outside", dir.file("disk.bin"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        std::string bytes;
        EXPECT_FALSE(files.status(c.path, st));
        EXPECT_EQ(files.readFile(c.path, bytes).failedAt, FileSystem::ReadStep::Open);
        EXPECT_EQ(files.readAt(c.path, 0, &st, 1), -1);

        if (std::string(c.name) == "held") {
            memory.hold(c.path, "abcdef");
        } else {
            ASSERT_EQ(files.writeFile(c.path, std::string("abcdef"), AtomicFileOptions{}), 0);
        }
        EXPECT_EQ(files.takesLocks(c.path), !c.inMemory);
        EXPECT_EQ(memory.inside(c.path), c.inMemory);
        EXPECT_EQ(::access(c.path.c_str(), F_OK) == 0, !c.inMemory);
        ASSERT_TRUE(files.status(c.path, st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 6);
        EXPECT_TRUE(files.access(c.path, R_OK | W_OK));
        EXPECT_EQ(files.writeTarget(c.path), c.path);
        mode_t mode = 0;
        ASSERT_TRUE(files.readFile(c.path, bytes, &mode).done());
        EXPECT_EQ(bytes, "abcdef");
        if (c.inMemory) {
            EXPECT_EQ(mode, 0644u);
            EXPECT_EQ(files.map(c.path, 6), nullptr);
        }

        char part[8] = {};
        EXPECT_EQ(files.readAt(c.path, 4, part, 8), 2);
        EXPECT_EQ(std::string(part, 2), "ef");
        EXPECT_EQ(files.readAt(c.path, 9, part, 8), 0);
        // Past the end the gap is zeros; truncate ends the file after the bytes written.
        ASSERT_EQ(files.writeAt(c.path, 8, "XY", 2, false), 0);
        ASSERT_TRUE(files.readFile(c.path, bytes).done());
        EXPECT_EQ(bytes, std::string("abcdef\0\0XY", 10));
        ASSERT_EQ(files.writeAt(c.path, 1, "Q", 1, true), 0);
        ASSERT_TRUE(files.readFile(c.path, bytes).done());
        EXPECT_EQ(bytes, "aQ");

        EXPECT_TRUE(files.remove(c.path));
        EXPECT_FALSE(files.status(c.path, st));
        EXPECT_TRUE(files.remove(c.path));
        EXPECT_EQ(files.takesLocks(c.path), std::string(c.name) != "mounted");
    }
}

// A held file is served through the file system in force while it lives, over whatever was
// installed before, which comes back afterwards; services copied meanwhile no longer serve it.
TEST(HeldFile, ServesThroughTheServicesAndGoesWithTheObject) {
    TempDir dir;
    const std::string path = dir.file("s.raw");
    const auto mounted = std::make_shared<MemoryFiles>();
    mounted->mount("/held-file-test/");
    mounted->open("/held-file-test/m.bin") = "m";
    Services withMounted = services();
    withMounted.files = mounted;
    const ScopedServices scope(withMounted);

    std::string bytes;
    auto held = std::make_unique<HeldFile>(path, "raw");
    ASSERT_TRUE(fileSystem().readFile(path, bytes).done());
    EXPECT_EQ(bytes, "raw");
    ASSERT_TRUE(fileSystem().readFile("/held-file-test/m.bin", bytes).done());
    EXPECT_EQ(bytes, "m");
    const Services copied = services();
    held.reset();

    EXPECT_EQ(services().files, mounted);
    EXPECT_FALSE(fileSystem().readFile(path, bytes).done());
    ASSERT_NE(copied.files, mounted);
    EXPECT_FALSE(copied.files->readFile(path, bytes).done());
    EXPECT_TRUE(copied.files->readFile("/held-file-test/m.bin", bytes).done());
}
