/*
 * Tests the Services set: its system defaults, nesting ScopedServices with their restore on exit,
 * interactions that install themselves, completion of an empty set, and a fixed clock reaching
 * download names. Tests copy services(), change fields and install the copy for a scope, so each
 * one leaves the services in force as it found them.
 */
#include "core/base/Services.h"

#include "core/base/ScriptedUserInteraction.h"
#include "core/base/UserFolders.h"
#include "core/base/UserInteraction.h"

#include "tests/support/LocalTime.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Gives the local-time stamp for the fixed instant used as a stopped clock below.
std::time_t march15At130509() {
    return localTimeAt(2010, 3, 15, 13, 5, 9);
}

TEST(Services, SystemDefaults) {
    const Services system = Services::system();
    ASSERT_NE(system.userInteraction, nullptr);
    ASSERT_TRUE(system.now);
    // The system clock is read between two calls to std::time, so its value must fall inside that
    // range.
    const std::time_t before = std::time(nullptr);
    const std::time_t now = system.now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
    EXPECT_TRUE(system.compressionProgram.empty());
    // By default no compression program is set and the wait is 60000 ms.
    EXPECT_EQ(system.compressionWaitMs, 60000);
    EXPECT_FALSE(system.expand);
    EXPECT_FALSE(system.folderWritable);
    EXPECT_FALSE(system.openingWritesNothing);

    // Nothing installed: the console, which answers every question No and every input empty.
    EXPECT_EQ(&userInteraction(), system.userInteraction);
    EXPECT_FALSE(userInteraction().askYesNo("  Question", "services test"));
    EXPECT_FALSE(userInteraction().askOkCancel("  Question", "services test"));
    EXPECT_EQ(userInteraction().inputBox("prompt", "title", "default"), "");
    EXPECT_FALSE(userInteraction().openDocument("/"));
}

TEST(Services, ScopedServicesNestAndRestore) {
    UserInteraction* const console = &userInteraction();
    {
        Services outer = clockStoppedAt(1000);
        outer.compressionProgram = "outer-program";
        outer.openingWritesNothing = true;
        const ScopedServices outerScope(outer);
        EXPECT_EQ(services().now(), 1000);
        {
            // The inner set starts as a copy of services(), so it inherits the outer stopped clock
            // and openingWritesNothing; only the fields it changes differ.
            Services inner = services();
            inner.compressionProgram = "inner-program";
            inner.compressionWaitMs = 500;
            const ScopedServices innerScope(inner);
            EXPECT_EQ(services().compressionProgram, "inner-program");
            EXPECT_EQ(services().compressionWaitMs, 500);
            EXPECT_EQ(services().now(), 1000);
            EXPECT_TRUE(services().openingWritesNothing);
        }
        EXPECT_EQ(services().compressionProgram, "outer-program");
        // Leaving the inner scope restores the outer set in full, including the 60000 ms wait it
        // never changed.
        EXPECT_EQ(services().compressionWaitMs, 60000);
        EXPECT_EQ(services().now(), 1000);
    }
    EXPECT_TRUE(services().compressionProgram.empty());
    EXPECT_FALSE(services().openingWritesNothing);
    // After both scopes the real clock is back, and the console interaction is in force again.
    EXPECT_NE(services().now(), 1000);
    EXPECT_EQ(&userInteraction(), console);
}

TEST(Services, InteractionsInstallThemselvesAndGiveBackThePrevious) {
    UserInteraction* const console = &userInteraction();
    // Constructing a ScriptedUserInteraction installs it at once; destroying it reinstates
    // whatever was in force before.
    ScriptedUserInteraction outer;
    EXPECT_EQ(&userInteraction(), &outer);
    {
        ScriptedUserInteraction inner;
        userInteraction().showMessage("  Message", "to the inner one");
        EXPECT_EQ(inner.messages(), std::vector<std::string>{"to the inner one"});
    }
    EXPECT_EQ(&userInteraction(), &outer);
    userInteraction().showMessage("  Message", "to the outer one");
    EXPECT_EQ(outer.messages(), std::vector<std::string>{"to the outer one"});
    EXPECT_NE(console, &outer);
}

TEST(Services, InstalledSetsAreCompleted) {
    // keep restores the current set when the test ends, because installServices changes the
    // services outside any scope.
    const ScopedServices keep(services());
    // An empty Services gets its missing interaction and clock filled in on install; the clock
    // must then read later than the fixed test instant.
    installServices(Services{});
    ASSERT_NE(services().userInteraction, nullptr);
    ASSERT_TRUE(services().now);
    EXPECT_GT(services().now(), march15At130509());
}

// A replaced clock reaches the names of downloads.
TEST(Services, TheClockNamesTheNextDownload) {
    TempDir home;
    // XDG_DOCUMENTS_DIR is pointed into the temporary folder for the test and restored after it,
    // or removed if it was unset.
    const char* oldDocuments = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string restore = oldDocuments ? oldDocuments : "";
    ::setenv("XDG_DOCUMENTS_DIR", home.file("Documents").c_str(), 1);
    {
        const ScopedServices fixed(clockStoppedAt(march15At130509()));
        // The name joins the clock's year and month with a three-digit counter, and the second
        // call gives the next number.
        EXPECT_EQ(UserFolders::nextDownloadName(), "2010Mar001");
        EXPECT_EQ(UserFolders::nextDownloadName(), "2010Mar002");
    }
    if (oldDocuments) {
        ::setenv("XDG_DOCUMENTS_DIR", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
}

} // namespace
