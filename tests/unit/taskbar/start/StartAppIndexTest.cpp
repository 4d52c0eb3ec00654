/*
 * Checks two layers: the scan that turns folders of bundles into a sorted list of items, and the
 * provider that runs that scan in the background and answers searches from its result. The scan
 * tests call buildStartAppIndex straight on the simulated files, so they need no queue. The
 * provider tests first ask for a refresh, which only queues work, and then call runUntilIdle to
 * let the build and its completion run. Applications must be installed before the build that is
 * meant to see them, because a non-empty index is not rebuilt.
 */
#include <gtest/gtest.h>

#include "taskbar/start/StartAppIndexBuilder.h"
#include "unit/taskbar/start/StartAppFixture.h"

namespace qvt {
namespace {

using test::StartAppFixture;

class StartAppIndexTest : public StartAppFixture {
protected:
    // Keeps the order of the index, so a test can check sorting with it. It passes the program's
    // own identifier, which the scan leaves out.
    std::vector<std::string> identifiers() {
        std::vector<std::string> out;
        for (const auto& item : buildStartAppIndex(mac.files, mac.bundles, "com.quorvantile.macos"))
            out.push_back(item.bundleIdentifier);
        return out;
    }
};

// The order matters because the first folder to offer an identifier supplies the listed copy.
// /Applications is expected without being made here, since the simulated Mac already has it, while
// the other two appear only because the test creates them.
TEST_F(StartAppIndexTest, TheStandardFoldersAreScannedInOrderWhenTheyExist) {
    ASSERT_TRUE(mac.files.makeDirectory(system("/System/Library/CoreServices")).ok());
    ASSERT_TRUE(mac.files.makeDirectory(home() + "/Applications").ok());
    EXPECT_EQ(startApplicationFolders(mac.files),
              (std::vector<std::string>{home() + "/Applications", system("/Applications"),
                                        system("/System/Library/CoreServices")}));
}

// Depth counts the folders between /Applications and the bundle: /Suite/Tools is two and is
// reached, /A/B/C is three and is not. A hidden folder or a package ends the descent wherever it
// is met, so even a shallow bundle below one stays out.
TEST_F(StartAppIndexTest, TheScanFindsBundlesUpToTwoLevelsDownAndNeverInsideAPackage) {
    struct Case {
        const char* name;
        const char* subfolder;  // under /Applications
        bool isIndexed;
    };
    const Case cases[] = {
        {"Top", "", true},
        {"Util", "/Utilities", true},
        {"Deep", "/Suite/Tools", true},
        {"TooDeep", "/A/B/C", false},
        {"Hidden", "/.secret", false},
        {"InHiddenChild", "/Suite/.cache", false},
        {"Helper", "/Host.app/Contents/Applications", false},
        {"InFramework", "/Kit.framework/Versions", false},
    };
    std::vector<std::string> expected;
    for (const auto& row : cases) {
        install(row.name, std::string("test.") + row.name, system("/Applications") + row.subfolder);
        if (row.isIndexed) expected.push_back(std::string("test.") + row.name);
    }
    // An empty property list gives Host.app no identifier, so the host adds no entry of its own
    // and the comparison is only about what lies inside it.
    ASSERT_TRUE(mac.files.writeFile(system("/Applications/Host.app/Contents/Info.plist"), "").ok());
    auto found = identifiers();
    // The index is ordered by name and the expected list by table row, so both are sorted to
    // compare membership alone.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

// All three share one identifier. The path in the expected item proves that the copy under the
// home folder was kept, and dropping "Editor Beta" shows that a different name does not make a
// second entry.
TEST_F(StartAppIndexTest, TheUsersOwnCopyWinsAndEachIdentifierIsListedOnce) {
    auto ownCopy = install("Editor", "com.example.editor", home() + "/Applications");
    install("Editor", "com.example.editor", system("/Applications"));
    install("Editor Beta", "com.example.editor", system("/Applications/Utilities"));
    auto items = buildStartAppIndex(mac.files, mac.bundles, "com.quorvantile.macos");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (StartAppIndexItem{"com.example.editor", "Editor", ownCopy}));
}

// The order of the result also shows that sorting uses the displayed name: the bundle installed as
// "Shown" comes between "Bare" and "Plain" as "Display Name", where its file name would have put
// it last.
TEST_F(StartAppIndexTest, TheNameIsTheDisplayNameElseTheBundleNameElseTheFileName) {
    install("Shown", "test.shown", "", {{"CFBundleDisplayName", PlistValue("Display Name")}});
    install("Plain", "test.plain");
    // A folder whose Info.plist names no bundle name but has an identifier.
    ASSERT_TRUE(mac.files
                    .writeFile(system("/Applications/Bare.app/Contents/Info.plist"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>test.bare</string></dict></plist>")
                    .ok());
    // No identifier at all: not an application the index can list.
    ASSERT_TRUE(mac.files.makeDirectory(system("/Applications/Nameless.app/Contents")).ok());
    std::vector<std::string> shown;
    for (const auto& item : buildStartAppIndex(mac.files, mac.bundles, "")) shown.push_back(item.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"Bare", "Display Name", "Plain"}));
}

// The extension is recognised and stripped whatever its case, giving "Loud" from "Loud.APP", while
// the path keeps the capitals as they are on disk.
TEST_F(StartAppIndexTest, ABundleWhoseExtensionIsInCapitalsIsListedUnderItsFileName) {
    ASSERT_TRUE(mac.files
                    .writeFile(system("/Applications/Loud.APP/Contents/Info.plist"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>test.loud</string></dict></plist>")
                    .ok());
    auto items = buildStartAppIndex(mac.files, mac.bundles, "");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (StartAppIndexItem{"test.loud", "Loud", system("/Applications/Loud.APP")}));
}

// The match is on the identifier handed to the builder. Notes, in another standard folder, shows
// that the scan still ran and left out just the one entry.
TEST_F(StartAppIndexTest, TheProgramItselfIsNotListed) {
    install("Quorvantile", "com.quorvantile.macos");
    install("Notes", "com.apple.Notes", system("/System/Applications"));
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"com.apple.Notes"}));
}

// "apple" and "Apple" tie once case is ignored, so test.a goes before test.b although it was
// installed later. "Ärger" must land between them and "banana"; a plain byte comparison would put
// it after "zebra".
TEST_F(StartAppIndexTest, NamesSortIgnoringCaseAndEqualNamesByIdentifier) {
    install("zebra", "test.z");
    install("Apple", "test.b", system("/Applications/Utilities"));
    install("apple", "test.a");
    install("Ärger", "test.c", system("/System/Applications"));
    install("banana", "test.d");
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"test.a", "test.b", "test.c", "test.d", "test.z"}));
}

// The denied folder costs only its own contents. The scan carries on, so one unreadable folder
// does not empty the menu.
TEST_F(StartAppIndexTest, AFolderThatCannotBeListedIsSkipped) {
    install("Visible", "test.visible");
    install("Locked", "test.locked", system("/Applications/Locked"));
    mac.files.denyReading(system("/Applications/Locked"));
    EXPECT_EQ(identifiers(), (std::vector<std::string>{"test.visible"}));
}

// Nothing has run when refreshIndexIfNeeded returns, so the state during a build can be examined
// before runUntilIdle.
TEST_F(StartAppIndexTest, TheIndexIsBuiltOnceOffTheMainQueueAndTheCompletionFollowsOnIt) {
    install("Safari", "com.apple.Safari");
    auto provider = makeProvider();
    int completions = 0;
    provider->refreshIndexIfNeeded([&] {
        EXPECT_TRUE(mac.runtime.mainQueue().isCurrent());
        ++completions;
    });
    EXPECT_TRUE(provider->isIndexing());
    // A request made during a build is dropped together with its callback, not queued: the
    // callback would fail the test if the later runUntilIdle ever reached it.
    provider->refreshIndexIfNeeded([&] { ADD_FAILURE() << "a second build was started"; });
    // A search does not wait for the build. It answers at once with an empty page whose isIndexing
    // flag tells the caller to ask again.
    auto during = provider->search(std::nullopt, 0, 60);
    EXPECT_TRUE(during.apps.empty());
    EXPECT_EQ(during.total, 0u);
    EXPECT_TRUE(during.isIndexing);

    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(provider->isIndexing());
    EXPECT_EQ(provider->search(std::nullopt, 0, 60).total, 1u);
    EXPECT_TRUE(mac.log.contains("Indexed installed apps: 1"));

    // With one item indexed the refresh does nothing, so neither its callback runs nor does Notes
    // appear, and the total stays 1.
    install("Notes", "com.apple.Notes");
    provider->refreshIndexIfNeeded([&] { ++completions; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions, 1) << "a non-empty index is kept for the life of the process";
    EXPECT_EQ(provider->search(std::nullopt, 0, 60).total, 1u);
}

// An empty index counts as not built, so the next refresh scans again and does complete. Here the
// first scan finds 0 applications and the second finds Safari.
TEST_F(StartAppIndexTest, ABuildThatFoundNothingIsTriedAgain) {
    auto provider = built();
    EXPECT_EQ(provider->search(std::nullopt, 0, 60).total, 0u);
    install("Safari", "com.apple.Safari");
    int completions = 0;
    provider->refreshIndexIfNeeded([&] { ++completions; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(provider->search(std::nullopt, 0, 60).total, 1u);
}

// The queued build must not keep the provider alive. If it held an owning reference, the build
// would still run after the reset and set the flag.
TEST_F(StartAppIndexTest, AProviderGoneBeforeItsBuildRanNeitherBuildsNorCompletes) {
    install("Safari", "com.apple.Safari");
    auto provider = makeProvider();
    bool completed = false;
    provider->refreshIndexIfNeeded([&] { completed = true; });
    provider.reset();
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(completed);
}

// Before a build even an installed path is not a member, because the question is put to the index
// and not to the disk. One matching path in the list is enough, and an empty list matches nothing.
TEST_F(StartAppIndexTest, PathMembershipLooksAtTheIndexedBundles) {
    auto safari = install("Safari", "com.apple.Safari");
    auto provider = makeProvider();
    EXPECT_FALSE(provider->indexContainsAnyPath({safari})) << "nothing is indexed yet";
    provider = built();
    EXPECT_TRUE(provider->indexContainsAnyPath({"/elsewhere", safari}));
    EXPECT_FALSE(provider->indexContainsAnyPath({"/elsewhere"}));
    EXPECT_FALSE(provider->indexContainsAnyPath({}));
}

}  // namespace
}  // namespace qvt
