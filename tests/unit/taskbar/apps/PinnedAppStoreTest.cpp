// The pinned application store: its stored form, the first list from the Dock or the defaults, and
// pinning, unpinning and moving with their edge cases.
#include <gtest/gtest.h>

#include "taskbar/apps/PinnedAppStore.h"
#include "unit/taskbar/apps/PinsFixture.h"

namespace qvt {
namespace {

using test::PinsFixture;

// One stored text and what loading it must give. keptAside is true when some part of the text
// could not be used, in which case the original text is saved under a second key.
struct FormatCase {
    std::string name;
    std::string stored;
    std::vector<PinnedApp> expected;
    bool keptAside;
};

class StoredPinFormats : public PinsFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(StoredPinFormats, LoadAsTheyShouldAndKeepUnreadableTextAside) {
    const auto& row = GetParam();
    storeText(row.stored);
    EXPECT_EQ(store.load(), row.expected);
    // The second key holds a list, and this text is looked up at its end. It is kept as raw bytes,
    // so that even text that is not JSON survives unchanged.
    auto aside = mac.preferences.value(kStandardDefaultsDomain, PinnedAppStore::unreadableKey);
    EXPECT_EQ(aside.has_value(), row.keptAside);
    if (row.keptAside) {
        ASSERT_TRUE(aside->asArray());
        const auto* data = aside->asArray()->back().asData();
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), row.stored);
        EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to decode pinned apps"));
    }
}

// The rows draw the line between tolerated and unreadable. A missing path, or one that is not text
// such as 7, loads as an empty path and nothing is kept aside. An element without an identifier,
// or the bare 3, is dropped and the whole text is kept aside, while the good element still loads.
// Text that is not a list falls back to the defaults, which come out empty here because no
// application is installed.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoredPinFormats,
    ::testing::Values(
        FormatCase{
            "OwnCompactText", R"([{"bundleIdentifier":"a.b","path":"/A.app"}])", {{"a.b", "/A.app"}}, false},
        FormatCase{"EmptyListMeansNothingPinned", "[]", {}, false},
        FormatCase{
            "OtherWriterWithEscapedSlashesSpacesAndExtraKeys",
            "[\n  {\n    \"path\" : \"\\/Applications\\/A.app\",\n    \"bundleIdentifier\" : \"a.b\",\n"
            "    \"addedAt\" : 3\n  }\n]",
            {{"a.b", "/Applications/A.app"}},
            false},
        FormatCase{"OlderVersionWithoutPaths",
                   R"([{"bundleIdentifier":"a.b"},{"bundleIdentifier":"c.d","path":7}])",
                   {{"a.b", ""}, {"c.d", ""}},
                   false},
        FormatCase{"OneUnusableElementKeepsTheOthers",
                   R"([{"bundleIdentifier":"a.b","path":"/A.app"},{"path":"/X.app"},3])",
                   {{"a.b", "/A.app"}},
                   true},
        FormatCase{"NotJSONFallsBackToTheDefaults", "[{\"bundleIdentifier\":", {}, true},
        FormatCase{"NotAListFallsBackToTheDefaults", R"({"bundleIdentifier":"a.b"})", {}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PinsFixture, TheStoredTextIsCompactJSONThatReadsBackTheSame) {
    // The quote marks, the space and the letter outside ASCII test the escaping: only the quotes
    // gain a backslash, while slashes and the Ü are written as they are.
    std::vector<PinnedApp> pins{{"com.apple.Safari", "/Applications/Safari.app"},
                                {"x.\"q\"", "/Ü ber/A.app"}};
    ASSERT_TRUE(store.save(pins).ok());
    EXPECT_EQ(storedText(), R"([{"bundleIdentifier":"com.apple.Safari","path":"/Applications/Safari.app"},)"
                            R"({"bundleIdentifier":"x.\"q\"","path":"/Ü ber/A.app"}])");
    EXPECT_EQ(store.load(), pins);
}

TEST_F(PinsFixture, AFallbackAfterDamagedTextLeavesThePathsOfTheDefaults) {
    auto safari = install("Safari", "com.apple.Safari");
    storeText("garbage");
    EXPECT_EQ(store.load(), (std::vector<PinnedApp>{{"com.apple.Safari", safari}}));
    // The list found by the fallback is saved over the damaged text, so the next load reads it as
    // ordinary pins.
    EXPECT_EQ(storedPins(), (std::vector<PinnedApp>{{"com.apple.Safari", safari}}));
}

TEST_F(PinsFixture, APinWhoseApplicationMovedLoadsAtItsPlaceNow) {
    auto safari = install("Safari", "com.apple.Safari");
    // Safari's stored path is gone but the application is installed elsewhere, so its path is
    // replaced. The second application is found nowhere and keeps its pin and its old path, rather
    // than vanishing from the list.
    storePins({{"com.apple.Safari", "/tmp/qvt-sim-gone/Applications/Safari.app"},
               {"com.example.gone", "/tmp/qvt-sim-gone/Applications/Gone.app"}});
    const std::vector<PinnedApp> expected{{"com.apple.Safari", safari},
                                          {"com.example.gone", "/tmp/qvt-sim-gone/Applications/Gone.app"}};
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(storedPins(), expected) << "stored where the application is now";
}

TEST_F(PinsFixture, AStoredEmptyListIsNeitherReplacedNorWritten) {
    // A Dock tile and an installed default are both on offer, so an empty result can come only
    // from honouring the stored empty list.
    setDockTiles({tile("com.apple.Safari")});
    install("Safari", "com.apple.Safari");
    storeText("[]");
    int before = writes();
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(writes(), before);
}

TEST_F(PinsFixture, WithoutPinsAnEmptyDockGivesAnEmptyListSaved) {
    install("Safari", "com.apple.Safari");
    // An empty Dock list still counts as one that was read, so it is taken at its word; without a
    // readable list the defaults would have pinned Safari here.
    setDockTiles({});
    EXPECT_TRUE(store.load().empty());
    EXPECT_EQ(storedText(), "[]");
}

TEST_F(PinsFixture, WithoutPinsOrADockListTheInstalledDefaultsArePinnedInOrder) {
    auto terminal = install("Terminal", "com.apple.Terminal", "/System/Applications/Utilities");
    auto finder = install("Finder", "com.apple.finder", "/System/Library/CoreServices");
    auto settings = install("System Settings", "com.apple.systempreferences", "/System/Applications");
    // The order is that of the built-in defaults, not the order of installation above, which
    // started with Terminal.
    std::vector<PinnedApp> expected{{"com.apple.finder", finder},
                                    {"com.apple.systempreferences", settings},
                                    {"com.apple.Terminal", terminal}};
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(storedPins(), expected);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Default pinned app not found: com.apple.Safari"));
}

TEST_F(PinsFixture, TheDockTilesBecomePinsOnceEachAndOnlyForApplications) {
    auto safari = install("Safari", "com.apple.Safari");
    auto code = install("Visual Studio Code", "com.microsoft.VSCode");
    auto notes = install("Notes", "com.apple.Notes", "/System/Applications");
    ASSERT_TRUE(mac.files.makeDirectory(root() + "/Users/user/Downloads").ok());
    // Eight entries leave three pins, in Dock order. A tile can be resolved by its identifier
    // alone, as the first Safari, or by its location alone, as Visual Studio Code, whose
    // identifier comes from the bundle found there.
    setDockTiles({
        tile("com.apple.Safari"),  // found by identifier
        tile(std::nullopt, "file://" + root() + "/Applications/Visual%20Studio%20Code.app/"),
        tile("com.apple.Notes", notes),                                              // a path, no scheme
        tile("com.apple.Safari", "file://" + root() + "/Applications/Safari.app/"),  // a repeat
        tile(std::nullopt, "https://example.com/app.app"),                           // a web link
        tile(std::nullopt, "file://" + root() + "/Users/user/Downloads/"),           // a folder
        tile("com.unknown.App"),                                                     // not installed
        PlistValue("not a tile"),
    });
    auto dock = store.pinnedAppsFromDock();
    EXPECT_TRUE(dock.wasRead);
    EXPECT_EQ(dock.pins,
              (std::vector<PinnedApp>{
                  {"com.apple.Safari", safari}, {"com.microsoft.VSCode", code}, {"com.apple.Notes", notes}}));
}

// An accepted location becomes an absolute path with percent escapes decoded and the trailing
// slash removed, as the first row shows. The scheme may be in capitals, and the host may be empty
// or localhost but not another server. A cut-off escape such as %2, or an encoded NUL, voids the
// whole location instead of giving a damaged path.
TEST(DockLocationPath, ReadsFileURLsAndPlainPaths) {
    struct Row {
        std::string location;
        std::optional<std::string> path;
    };
    for (const auto& row : std::vector<Row>{
             {"file:///Applications/Visual%20Studio%20Code.app/", "/Applications/Visual Studio Code.app"},
             {"file://localhost/Applications/Safari.app", "/Applications/Safari.app"},
             {"FILE:///Applications/X.APP/", "/Applications/X.APP"},
             {"/Applications/Notes.app/", "/Applications/Notes.app"},
             {"file://server/Applications/Safari.app", std::nullopt},
             {"https://example.com/a.app", std::nullopt},
             {"file:///bad%2", std::nullopt},
             {"file:///nul%00.app", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(dockLocationPath(row.location), row.path) << row.location;
    }
}

TEST_F(PinsFixture, TheDockReadsAsUnreadableWithoutItsList) {
    EXPECT_FALSE(store.pinnedAppsFromDock().wasRead);
    // A value of the wrong type counts like a missing one. wasRead is what tells both from an
    // empty Dock list, which also yields no pins.
    ASSERT_TRUE(mac.preferences.setValue("com.apple.dock", "persistent-apps", "text").ok());
    EXPECT_FALSE(store.pinnedAppsFromDock().wasRead);
}

TEST_F(PinsFixture, AnApplicationExtensionCountsInAnyLetterCase) {
    auto path = root() + "/Applications/Odd.APP";
    mac.bundles.addBundle(BundleInfo{.path = path, .identifier = "com.example.odd"});
    setDockTiles({tile(std::nullopt, path)});
    EXPECT_EQ(store.pinnedAppsFromDock().pins, (std::vector<PinnedApp>{{"com.example.odd", path}}));
}

// Starts each edit from Safari, Notes and Music at indices 0, 1 and 2. SetUp stores the list
// before the test body runs, so the write counts taken there as a baseline already include it.
class PinEdits : public PinsFixture {
protected:
    void SetUp() override {
        safari = install("Safari", "com.apple.Safari");
        notes = install("Notes", "com.apple.Notes");
        music = install("Music", "com.apple.Music");
        storePins({{"com.apple.Safari", safari}, {"com.apple.Notes", notes}, {"com.apple.Music", music}});
    }
    std::vector<std::string> order() {
        std::vector<std::string> ids;
        for (const auto& pin : storedPins()) ids.push_back(pin.bundleIdentifier);
        return ids;
    }
    std::string safari, notes, music;
};

TEST_F(PinEdits, PinningAPinnedAppWithoutANewPathWritesNothing) {
    int before = writes();
    // nullopt means that no path is offered; the second call offers the one already stored.
    // Neither changes the list, so both succeed without a write.
    EXPECT_TRUE(store.pin("com.apple.Notes", std::nullopt).ok());
    EXPECT_TRUE(store.pin("com.apple.Notes", notes).ok());
    EXPECT_EQ(writes(), before);
}

TEST_F(PinEdits, PinningAPinnedAppWithItsNewPathUpdatesItInPlace) {
    auto moved = mac.workspace.moveApp("com.apple.Notes", root() + "/Applications/Utilities");
    ASSERT_TRUE(moved.ok());
    ASSERT_TRUE(store.pin("com.apple.Notes", *moved).ok());
    EXPECT_EQ(storedPins().at(1), (PinnedApp{"com.apple.Notes", *moved}));
}

TEST_F(PinEdits, ANewPinGoesToTheEndAtTheWorkspacesPath) {
    auto maps = install("Maps", "com.apple.Maps");
    auto pins = store.pin("com.apple.Maps", std::nullopt);
    ASSERT_TRUE(pins.ok());
    // With no path given, the pin takes the path the workspace knows for the identifier, and the
    // returned list is the same as the one now stored.
    EXPECT_EQ(pins->back(), (PinnedApp{"com.apple.Maps", maps}));
    EXPECT_EQ(storedPins(), *pins);
}

TEST_F(PinEdits, APinOfAnUnknownAppIsAnErrorAndChangesNothing) {
    int before = writes();
    auto pins = store.pin("com.example.missing", std::nullopt);
    ASSERT_FALSE(pins.ok());
    EXPECT_EQ(pins.error().code, "app_not_found");
    EXPECT_EQ(writes(), before);
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Pin failed, app not found: com.example.missing"));
}

TEST_F(PinEdits, APathThatIsNotThePinnedAppsBundleIsNeverStored) {
    auto maps = install("Maps", "com.apple.Maps");
    ASSERT_TRUE(mac.files.writeFile(root() + "/Users/user/Downloads/run.command", "echo hi").ok());
    ASSERT_TRUE(mac.files.makeDirectory(root() + "/Users/user/Fake.app").ok());
    // These are a file that is no bundle, another application's bundle, a folder that is a bundle
    // by name only, and a relative path. The offered path is dropped and the workspace's path
    // used, so the call still succeeds. The first round adds the pin; the later ones find it there
    // and must not overwrite its path.
    for (const std::string& path : {root() + "/Users/user/Downloads/run.command", safari,
                                    root() + "/Users/user/Fake.app", std::string("relative/Maps.app")}) {
        auto pins = store.pin("com.apple.Maps", path);
        ASSERT_TRUE(pins.ok()) << path;
        EXPECT_EQ(pins->back(), (PinnedApp{"com.apple.Maps", maps})) << path;
    }
    // A bad path for an application that is not installed finds nothing to pin.
    EXPECT_EQ(store.pin("com.example.evil", safari).error().code, "app_not_found");
}

TEST_F(PinEdits, UnpinRemovesThePinAndAlwaysWrites) {
    ASSERT_TRUE(store.unpin("com.apple.Notes").ok());
    EXPECT_EQ(order(), (std::vector<std::string>{"com.apple.Safari", "com.apple.Music"}));
    int before = writes();
    // Even an identifier that is not pinned costs one write, unlike a pin or a move that changes
    // nothing.
    ASSERT_TRUE(store.unpin("com.example.none").ok());
    EXPECT_EQ(writes(), before + 1);
}

// target is the index the pin should have in the finished list, so with three pins Safari at 2
// lands last. Values outside 0 to 2 are clamped: -1 acts as 0 and 99 as 2.
struct MoveCase {
    std::string name;
    std::string bundleIdentifier;
    std::int64_t target;
    std::vector<std::string> order;
    bool writes;
};

class PinMoves : public PinEdits, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PinMoves, ClampToTheListAndWriteOnlyWhenThePinMoved) {
    const auto& row = GetParam();
    int before = writes();
    ASSERT_TRUE(store.move(row.bundleIdentifier, row.target).ok());
    EXPECT_EQ(order(), row.order);
    // The call also succeeds for the rows that change nothing, so the write count is what tells a
    // real move from an idle one.
    EXPECT_EQ(writes(), before + (row.writes ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PinMoves,
    ::testing::Values(MoveCase{"FirstToTheEnd",
                               "com.apple.Safari",
                               2,
                               {"com.apple.Notes", "com.apple.Music", "com.apple.Safari"},
                               true},
                      MoveCase{"NegativeToTheFront",
                               "com.apple.Music",
                               -1,
                               {"com.apple.Music", "com.apple.Safari", "com.apple.Notes"},
                               true},
                      MoveCase{"BeyondTheEndToTheBack",
                               "com.apple.Safari",
                               99,
                               {"com.apple.Notes", "com.apple.Music", "com.apple.Safari"},
                               true},
                      MoveCase{"OwnIndexWritesNothing",
                               "com.apple.Notes",
                               1,
                               {"com.apple.Safari", "com.apple.Notes", "com.apple.Music"},
                               false},
                      MoveCase{"UnknownWritesNothing",
                               "com.example.none",
                               0,
                               {"com.apple.Safari", "com.apple.Notes", "com.apple.Music"},
                               false}),
    [](const auto& info) { return info.param.name; });

TEST_F(PinEdits, AFailedWriteIsAnError) {
    mac.preferences.failWrites(kStandardDefaultsDomain, true);
    // Unpinning writes in any case, so the refused write is certain to be reached.
    auto pins = store.unpin("com.apple.Notes");
    ASSERT_FALSE(pins.ok());
    EXPECT_EQ(pins.error().code, "save_failed");
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Failed to save pinned apps"));
}

TEST_F(PinEdits, ResetTakesTheDocksPinsWhateverIsStored) {
    // Music alone is in the Dock, so Safari and Notes must disappear from the stored three, though
    // they are still installed.
    setDockTiles({tile("com.apple.Music")});
    auto pins = store.resetFromDock();
    ASSERT_TRUE(pins.ok());
    EXPECT_EQ(storedPins(), (std::vector<PinnedApp>{{"com.apple.Music", music}}));
}

}  // namespace
}  // namespace qvt

namespace qvt::test {
namespace {

// The store as the shell makes it, knowing the folder the simulated disk is mounted at.
class PinsOnAMountedDisk : public PinsFixture {
protected:
    // The last argument is the root folder that is cut from paths on saving and put back on
    // loading. This member is built after the fixture's own, so root() can already be called.
    PinnedAppStore mounted{{mac.preferences, mac.workspace, mac.bundles, mac.log, root()}};
};

TEST_F(PinsOnAMountedDisk, PathsAreStoredFromTheDisksRootAndLoadWhereItIsMountedNow) {
    auto safari = install("Safari", "com.apple.Safari");
    ASSERT_TRUE(mounted.pin("com.apple.Safari", std::nullopt).ok());
    // The stored path starts at /Applications, although the installed one begins with the disk's
    // root; load adds the current root again.
    EXPECT_EQ(storedText(), R"([{"bundleIdentifier":"com.apple.Safari","path":"/Applications/Safari.app"}])");
    EXPECT_EQ(mounted.load(), (std::vector<PinnedApp>{{"com.apple.Safari", safari}}));

    // The next run's disk is mounted elsewhere and reads the same stored text.
    sim::SimMac next;
    auto nextSafari = next.workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
    ASSERT_TRUE(nextSafari.ok());
    // With equal roots the test would pass even if the whole path had been stored, so the two
    // disks have to differ.
    ASSERT_NE(next.files.root(), root());
    ASSERT_TRUE(next.preferences
                    .setValue(kStandardDefaultsDomain, PinnedAppStore::storageKey,
                              *mac.preferences.value(kStandardDefaultsDomain, PinnedAppStore::storageKey))
                    .ok());
    // Counted after the copy above, so that only a write made by load would show.
    const int writesBefore = next.preferences.writeCount(kStandardDefaultsDomain);
    PinnedAppStore nextStore{{next.preferences, next.workspace, next.bundles, next.log, next.files.root()}};
    EXPECT_EQ(nextStore.load(), (std::vector<PinnedApp>{{"com.apple.Safari", *nextSafari}}));
    EXPECT_EQ(next.preferences.writeCount(kStandardDefaultsDomain), writesBefore) << "nothing to relocate";
}

TEST_F(PinsOnAMountedDisk, TextOfEarlierRunsWithWholePathsStillLoads) {
    auto safari = install("Safari", "com.apple.Safari");
    auto notes = install("Notes", "com.apple.Notes");
    struct Case {
        const char* name;
        std::string stored;
    };
    // The first whole path lies under a root that is gone, the second under the present one. Both
    // must load as the place where Safari is installed now.
    for (const Case& row : {Case{"a disk of a former run", "/tmp/qvt-sim-gone/Applications/Safari.app"},
                            Case{"this disk", safari}}) {
        storePins({{"com.apple.Safari", row.stored}, {"com.apple.Notes", notes}});
        EXPECT_EQ(mounted.load(),
                  (std::vector<PinnedApp>{{"com.apple.Safari", safari}, {"com.apple.Notes", notes}}))
            << row.name;
    }
    // Moving Notes to the front saves the whole list, so both entries come out in the form without
    // the root, not just the moved one.
    ASSERT_TRUE(mounted.move("com.apple.Notes", 0).ok());
    EXPECT_EQ(storedText(), R"([{"bundleIdentifier":"com.apple.Notes","path":"/Applications/Notes.app"},)"
                            R"({"bundleIdentifier":"com.apple.Safari","path":"/Applications/Safari.app"}])");
}

}  // namespace
}  // namespace qvt::test
