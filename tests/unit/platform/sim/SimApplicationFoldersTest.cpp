// The simulated Mac's application folders as the start menu's index reads them: folder listings,
// bundles indexed for Spotlight, and the scenario's installed applications.
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"
#include "taskbar/start/StartAppIndexBuilder.h"

namespace qvt::sim {
namespace {

TEST(SimApplicationFolders, AListingMarksFoldersPackagesAndHiddenEntries) {
    SimMac mac;
    auto folder = mac.files.homeDirectory() + "/Listing";
    ASSERT_TRUE(mac.files.writeFile(folder + "/b.txt", "b"));
    ASSERT_TRUE(mac.files.makeDirectory(folder + "/a"));
    ASSERT_TRUE(mac.files.makeDirectory(folder + "/Kit.framework"));
    ASSERT_TRUE(mac.files.makeDirectory(folder + "/Tool.app"));
    ASSERT_TRUE(mac.files.makeDirectory(folder + "/.cache"));
    auto all = mac.files.contentsOfDirectory(folder, HiddenFiles::include);
    ASSERT_TRUE(all);
    // The flags after each path are folder, package and hidden. The comparison is ordered: the
    // listing is sorted by character code, so the dot comes before capitals and capitals before
    // small letters, whatever order the entries were created in.
    EXPECT_EQ(*all, (std::vector<DirectoryEntry>{{folder + "/.cache", true, false, true},
                                                 {folder + "/Kit.framework", true, true, false},
                                                 {folder + "/Tool.app", true, true, false},
                                                 {folder + "/a", true, false, false},
                                                 {folder + "/b.txt", false, false, false}}));
    auto visible = mac.files.contentsOfDirectory(folder, HiddenFiles::skip);
    ASSERT_TRUE(visible);
    // Only .cache drops out of the five; packages still count as visible entries.
    EXPECT_EQ(visible->size(), 4u);
}

TEST(SimApplicationFolders, AListingFailsForWhatIsNoReadableFolder) {
    SimMac mac;
    auto home = mac.files.homeDirectory();
    ASSERT_TRUE(mac.files.writeFile(home + "/file", "x"));
    ASSERT_TRUE(mac.files.makeDirectory(home + "/Private"));
    mac.files.denyReading(home + "/Private");
    struct Case {
        std::string path;
        const char* code;
    };
    // Each reason has its own code, so a caller can tell an absent folder from a refused one. A
    // plain file exists but cannot be listed, which gives io_error.
    const Case cases[] = {{home + "/missing", "not_found"},
                          {home + "/file", "io_error"},
                          {home + "/Private", "permission_denied"}};
    for (const auto& row : cases) {
        auto listing = mac.files.contentsOfDirectory(row.path, HiddenFiles::skip);
        ASSERT_FALSE(listing) << row.path;
        EXPECT_EQ(listing.error().code, row.code) << row.path;
    }
}

TEST(SimApplicationFolders, SystemLocationsLieUnderTheDisksRoot) {
    SimMac mac;
    // An absolute Mac path is mapped to its place on the simulated disk, so the same location on
    // the machine running the test is not the one read.
    EXPECT_EQ(mac.files.systemLocation("/Applications"), mac.files.applicationsDirectory());
    EXPECT_EQ(mac.files.systemLocation("/System/Applications"), mac.files.root() + "/System/Applications");
}

TEST(SimApplicationFolders, InstalledApplicationsAreInSpotlightUntilRemoved) {
    SimMac mac;
    // The display name differs from the file name on purpose: the query below can match only if
    // CFBundleDisplayName reached the index.
    auto path = mac.workspace.installApp({.name = "Editor",
                                          .bundleIdentifier = "com.example.editor",
                                          .extraInfo = {{"CFBundleDisplayName", "Ed"}}});
    ASSERT_TRUE(path);
    // The c modifier ignores case, so 'ed' finds the display name Ed.
    auto query = mac.metadata.createQuery(
        "(kMDItemContentTypeTree == 'com.apple.application-bundle') && (kMDItemDisplayName == 'ed'c)");
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->execute());
    ASSERT_EQ(query->resultCount(), 1u);
    EXPECT_EQ(query->stringAttribute(0, kMDItemPath), *path);
    EXPECT_EQ(query->stringAttribute(0, kMDItemFSName), "Editor.app");
    EXPECT_EQ(query->stringAttribute(0, kMDItemCFBundleIdentifier), "com.example.editor");

    mac.workspace.uninstallApp("com.example.editor");
    // The same query object is executed again rather than recreated; a new execution has to see
    // the removal.
    ASSERT_TRUE(query->execute());
    EXPECT_EQ(query->resultCount(), 0u);
}

TEST(SimApplicationFolders, AScenarioApplicationCanLieInSeveralFolders) {
    // Paths in alsoIn are written as on a real Mac and land under the disk's root, so
    // /Users/user/Applications becomes the Applications folder of homeDirectory.
    auto parsed = SimScenario::parse(R"({"scenario": 1, "applications": [
        {"name": "Editor", "bundleIdentifier": "com.example.editor", "alsoIn": ["/Users/user/Applications"]}]})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    SimMac mac;
    ASSERT_TRUE(parsed->applyTo(mac));
    EXPECT_TRUE(
        mac.files.fileExists(mac.files.homeDirectory() + "/Applications/Editor.app/Contents/Info.plist"));
    // The extra copy does not displace the main one: looking up the identifier still gives the
    // application in the applications folder.
    EXPECT_EQ(mac.workspace.pathForApplication("com.example.editor"),
              mac.files.applicationsDirectory() + "/Editor.app");

    // Three ways to get alsoIn wrong: a string in place of a list, a relative path, and a path
    // that climbs with "..".
    for (const char* bad :
         {R"("alsoIn": "/Users")", R"("alsoIn": ["relative"])", R"("alsoIn": ["/a/../b"])"}) {
        // The bad member is spliced into an otherwise valid scenario, so nothing else can cause
        // the rejection.
        auto text =
            std::string(R"({"scenario": 1, "applications": [{"name": "E", "bundleIdentifier": "e", )") + bad +
            "}]}";
        auto rejected = SimScenario::parse(text);
        ASSERT_FALSE(rejected) << bad;
        // The message has to name the entry by index and the field, so that the author of a
        // scenario can find the mistake.
        EXPECT_NE(rejected.error().message.find("applications[0].alsoIn"), std::string::npos) << bad;
    }
}

TEST(SimApplicationFolders, TheBuiltInMacHasAFullApplicationFolder) {
    SimMac mac;
    ASSERT_TRUE(SimScenario::builtIn().applyTo(mac));
    auto items = buildStartAppIndex(mac.files, mac.bundles, "com.quorvantile.macos");
    // A lower bound, so the built-in scenario can gain applications without breaking this test.
    EXPECT_GE(items.size(), 40u);
    // find_if stops at the first entry with this identifier, so the path checked below is that of
    // the copy listed first.
    auto firefox = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.bundleIdentifier == "org.mozilla.firefox";
    });
    ASSERT_NE(firefox, items.end());
    EXPECT_EQ(firefox->url, mac.files.homeDirectory() + "/Applications/Firefox.app")
        << "the user's own copy is the one listed";
    // One entry with the identifier anywhere in the index is enough; neither its path nor its
    // position is checked.
    for (const char* nested : {"com.adobe.Photoshop", "com.apple.Terminal", "com.apple.finder"}) {
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const auto& item) {
            return item.bundleIdentifier == nested;
        })) << nested;
    }
}

}  // namespace
}  // namespace qvt::sim
