/*
 * Checks which running applications are offered as tray items and when a listener is told that the
 * arrangement changed, all on a simulated Mac. Applications are installed and launched in its
 * workspace, the provider filters them, and the icon cache draws their icons on the simulated run
 * loop. An application is therefore listed only after a first query has queued its icon and the
 * loop has run. The observing tests build on this: they start the provider once the icons are
 * ready and collect each snapshot it sends. A last group checks the path rule for system folders
 * without any fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "taskbar/tray/TrayAppProvider.h"

namespace qvt {
namespace {

using sim::SimAppSpec;
using sim::SimBitmap;
using sim::SimImages;
using Ids = std::vector<std::string>;

constexpr SimBitmap::Pixel kBlue{0, 0, 255, 255};

// Keeps the order of the group, so comparing identifiers also checks how the items are sorted.
Ids idsOf(const std::vector<TrayApp>& group) {
    Ids ids;
    for (const auto& item : group) ids.push_back(item.bundleIdentifier);
    return ids;
}

class TrayAppProviderTest : public testing::Test {
protected:
    // The main bundle's identifier is used again by a running helper in the listing test, which
    // must then be left out as the application's own.
    void SetUp() override {
        mac_.bundles.setMainBundle(
            {.path = "/Applications/Quorvantile.app", .identifier = "com.quorvantile.macos"});
        icons_ = AppIconCache::create({mac_.runtime, mac_.log, mac_.bundles, mac_.files, mac_.images});
        provider_ =
            TrayAppProvider::create({mac_.workspace, mac_.bundles, mac_.files, mac_.log}, icons_, store_);
    }

    // An application with an icon of its own, installed (and by default running).
    SimAppSpec menuBarApp(const std::string& name, const std::string& id) {
        // This passes every filter as it stands: accessory policy, an ordinary folder and a
        // declared icon that exists. Tests change one property at a time to see that it alone
        // excludes the application.
        return {.name = name,
                .bundleIdentifier = id,
                .iconFile = "AppIcon",
                .resources = {{"AppIcon.icns", SimImages::solidPNG(16, kBlue)}},
                .activationPolicy = ActivationPolicy::accessory};
    }
    // An application has to be installed before it can be launched by identifier. A failed
    // assertion in here ends only this helper, and the calling test goes on.
    void run(SimAppSpec spec, bool launch = true) {
        ASSERT_TRUE(mac_.workspace.installApp(spec));
        if (launch) {
            ASSERT_TRUE(mac_.workspace.launchApp(spec.bundleIdentifier));
        }
    }
    // Asks once so the icons are queued, then lets them be drawn.
    RunningTrayApps listWithIcons() {
        (void)provider_->runningTrayApps();
        mac_.runtime.runUntilIdle();
        return provider_->runningTrayApps();
    }

    // The order of these members matters. The store is built from the simulated Mac's preferences
    // and log, and the provider, declared last, is destroyed first while everything it was given
    // still exists.
    sim::SimMac mac_;
    std::shared_ptr<AppIconCache> icons_;
    TrayLayoutStore store_{mac_.preferences, mac_.log};
    std::shared_ptr<TrayAppProvider> provider_;
};

// Apart from two good applications, each one breaks a single rule: activation policy, vendor,
// folder, icon, own identifier or not running. Clock is listed before Rectangle although it was
// launched later, so launch order does not decide the place.
TEST_F(TrayAppProviderTest, ListsOnlyOtherVendorsMenuBarApplicationsWithAnIconOfTheirOwn) {
    run(menuBarApp("Rectangle", "com.knollsoft.Rectangle"));
    run(menuBarApp("Clock", "com.example.clock"));
    auto windowed = menuBarApp("Editor", "com.example.editor");
    windowed.activationPolicy = ActivationPolicy::regular;
    run(windowed);
    auto background = menuBarApp("Agent", "com.example.agent");
    background.activationPolicy = ActivationPolicy::prohibited;
    run(background);
    run(menuBarApp("Spotlight Helper", "com.apple.helper"));
    // The length of the folder is added to the identifier only to keep the three apart: they
    // become sys20, sys30 and sys14.
    for (const char* folder : {"/System/Applications", "/Library/Application Support/X", "/usr/local/bin"}) {
        auto system =
            menuBarApp("Sys", std::string("com.example.sys") + std::to_string(std::string(folder).size()));
        // The folders lie below the simulated disk's root, so the system rule has to be applied
        // relative to that root and not to the real one.
        system.folder = mac_.files.root() + folder;
        run(system);
    }
    auto plain = menuBarApp("Plain", "com.example.plain");
    // The icon file stays in the resources, but the bundle no longer declares it. The application
    // is dropped for good and not reported as awaited, or isComplete below would be false.
    plain.iconFile.reset();
    run(plain);
    run(menuBarApp("Quorvantile Helper", "com.quorvantile.macos"));
    run(menuBarApp("Installed", "com.example.installed"), /*launch=*/false);

    RunningTrayApps listed = listWithIcons();

    EXPECT_EQ(idsOf(listed.apps), (Ids{"com.example.clock", "com.knollsoft.Rectangle"}));
    EXPECT_TRUE(listed.isComplete());
    EXPECT_EQ(listed.apps[0].name, "Clock");
    std::string clock = mac_.files.applicationsDirectory() + "/Clock.app";
    EXPECT_EQ(listed.apps[0].path, clock);
    EXPECT_EQ(icons_->lookupIcon(clock).state, AppIconCache::IconState::own);
    EXPECT_EQ(listed.apps[0].iconBase64, icons_->iconBase64(clock));
}

// The first query both reports the missing icon and queues its drawing. Callers need the awaited
// identifiers to tell an application that is not ready from one that has quit; the layout store
// saves nothing while some are awaited.
TEST_F(TrayAppProviderTest, AnApplicationWhoseIconIsStillDrawnIsAwaitedNotLeftOut) {
    run(menuBarApp("Clock", "com.example.clock"));
    RunningTrayApps atLaunch = provider_->runningTrayApps();
    EXPECT_TRUE(atLaunch.apps.empty());
    EXPECT_EQ(atLaunch.awaitingIcons, (Ids{"com.example.clock"}));
    EXPECT_FALSE(atLaunch.isComplete());

    mac_.runtime.runUntilIdle();
    EXPECT_EQ(idsOf(provider_->runningTrayApps().apps), (Ids{"com.example.clock"}));
}

struct NameCase {
    const char* name;
    PlistValue::Dictionary extraInfo;
    std::string expected;
};

// A display name that is not a string, here the number 7, is passed over as if it were absent, and
// the bundle name is used.
TEST_F(TrayAppProviderTest, NamesComeFromTheDisplayNameThenTheBundleName) {
    const NameCase cases[] = {
        {"DisplayName", {{"CFBundleDisplayName", PlistValue("Shown")}}, "Shown"},
        {"BundleName", {}, "Plain Name"},
        {"DisplayNameNotAString", {{"CFBundleDisplayName", PlistValue(7)}}, "Plain Name"},
    };
    for (const auto& c : cases) {
        auto spec = menuBarApp("Plain Name", std::string("com.example.") + c.name);
        // All three applications have the same name, so each needs its own folder to avoid sharing
        // one bundle path.
        spec.folder = mac_.files.root() + "/Applications/" + c.name;
        spec.extraInfo = c.extraInfo;
        run(spec);
    }
    RunningTrayApps listed = listWithIcons();
    ASSERT_EQ(listed.apps.size(), 3u);
    // Two of the three end up with the name Plain Name, so results are matched by identifier and
    // not by name or position.
    for (const auto& c : cases) {
        auto it = std::find_if(listed.apps.begin(), listed.apps.end(), [&](const TrayApp& a) {
            return a.bundleIdentifier == std::string("com.example.") + c.name;
        });
        ASSERT_NE(it, listed.apps.end()) << c.name;
        EXPECT_EQ(it->name, c.expected) << c.name;
    }
}

// The second process is started directly, with the same identifier and bundle path, as a second
// copy of the running application. Entries are per application, not per process.
TEST_F(TrayAppProviderTest, TwoProcessesOfOneApplicationGiveOneEntry) {
    run(menuBarApp("Clock", "com.example.clock"));
    mac_.workspace.launchProcess({.bundleIdentifier = "com.example.clock",
                                  .localizedName = "Clock",
                                  .bundlePath = mac_.files.applicationsDirectory() + "/Clock.app",
                                  .activationPolicy = ActivationPolicy::accessory});
    EXPECT_EQ(idsOf(listWithIcons().apps), (Ids{"com.example.clock"}));
}

// The process reports a bundle path that does not exist. Its identifier still leads to the
// installed copy, and that copy's path is what gets listed and used for the icon.
TEST_F(TrayAppProviderTest, AProcessWithoutItsBundleIsFoundThroughTheRegistry) {
    run(menuBarApp("Clock", "com.example.clock"), /*launch=*/false);
    mac_.workspace.launchProcess({.bundleIdentifier = "com.example.clock",
                                  .localizedName = "Clock",
                                  .bundlePath = "/gone/Clock.app",
                                  .activationPolicy = ActivationPolicy::accessory});
    RunningTrayApps listed = listWithIcons();
    ASSERT_EQ(listed.apps.size(), 1u);
    EXPECT_EQ(listed.apps[0].path, mac_.files.applicationsDirectory() + "/Clock.app");
}

// Paths are compared by whole components after empty ones, dots and parent steps are resolved. So
// /Applications/../System/Clock.app counts as system, while /Systemic does not. The system folder
// has to be the first component with something below it: /Library alone and /Users/me/Library are
// not matches, nor is a relative path.
TEST(TrayBundleLocation, SystemFoldersAreJudgedByTheirComponents) {
    struct Case {
        const char* path;
        bool isSystem;
    };
    const Case cases[] = {
        {"/System/Applications/Clock.app", true},
        {"/Library/Helpers/Clock.app", true},
        {"/usr/local/Clock.app", true},
        {"//System/Clock.app", true},
        {"/Applications/../System/Clock.app", true},
        {"/Applications/Clock.app", false},
        {"/Users/me/Library/Clock.app", false},
        {"/Systemic/Clock.app", false},
        {"/Library", false},
        {"relative/System/Clock.app", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSystemBundleLocation(c.path), c.isSystem) << c.path;
    // On a disk seen at another folder, its own folders count, and the same names elsewhere do not.
    EXPECT_TRUE(isSystemBundleLocation("/tmp/disk/System/Clock.app", "/tmp/disk"));
    // Resolves to /tmp/disk/Library/Clock.app; the slash at the end of the root makes no
    // difference.
    EXPECT_TRUE(isSystemBundleLocation("/tmp/disk/./usr/../Library/Clock.app", "/tmp/disk/"));
    EXPECT_FALSE(isSystemBundleLocation("/System/Clock.app", "/tmp/disk"));
    EXPECT_FALSE(isSystemBundleLocation("/tmp/disk/Applications/Clock.app", "/tmp/disk"));
}

// Icons are drawn before start is called, so the first arrangement is complete and later snapshots
// come only from what a test does. The editor is running but is no tray application, which makes
// it useful for events that should change nothing.
class TrayAppProviderObservingTest : public TrayAppProviderTest {
protected:
    void SetUp() override {
        TrayAppProviderTest::SetUp();
        run(menuBarApp("Clock", "com.example.clock"));
        run(menuBarApp("Rectangle", "com.knollsoft.Rectangle"));
        auto editor = menuBarApp("Editor", "com.example.editor");
        editor.activationPolicy = ActivationPolicy::regular;
        run(editor);
        (void)listWithIcons();
        provider_->start([this](const TrayAppSnapshot& snapshot) { changes_.push_back(snapshot); });
    }

    std::vector<TrayAppSnapshot> changes_;
};

// The listener hears only of changes after start. The arrangement found at the start is read from
// lastSnapshot, which is also what later arrangements are compared with.
TEST_F(TrayAppProviderObservingTest, StartKeepsAFirstArrangementWithoutTellingIt) {
    ASSERT_TRUE(provider_->lastSnapshot());
    EXPECT_EQ(idsOf(provider_->lastSnapshot()->visible),
              (Ids{"com.example.clock", "com.knollsoft.Rectangle"}));
    EXPECT_TRUE(changes_.empty());
}

TEST_F(TrayAppProviderObservingTest, ActivatingAnotherApplicationTellsNothing) {
    auto editor = mac_.workspace.launchApp("com.example.editor");
    ASSERT_TRUE(editor);
    mac_.workspace.activate(editor->processIdentifier, ActivationOptions::none);
    mac_.runtime.runUntilIdle();
    EXPECT_TRUE(changes_.empty());
}

TEST_F(TrayAppProviderObservingTest, QuittingATrayApplicationTellsOnceWithoutIt) {
    mac_.workspace.quitApp("com.example.clock");
    mac_.runtime.runUntilIdle();
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(idsOf(changes_[0].visible), (Ids{"com.knollsoft.Rectangle"}));
}

// Clock and Rectangle are known and running, so the newcomer goes to the overflow and leaves the
// visible group as it was. Drawing the icon does not by itself notify the provider, which is why
// refresh has to be called.
TEST_F(TrayAppProviderObservingTest, ALaunchedApplicationAppearsOnceItsIconIsDrawn) {
    run(menuBarApp("Battery", "com.example.battery"));
    mac_.runtime.runUntilIdle();
    // The launch itself finds the icon still being drawn; the owner's refresh after it lands shows it.
    EXPECT_TRUE(changes_.empty());
    provider_->refresh();
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(idsOf(changes_[0].overflow), (Ids{"com.example.battery"}));
}

// Moving an item changes only the stored layout. Taking the snapshot to publish also makes it the
// last one known, so the refresh finds no difference and the owner does not hear back its own
// change.
TEST_F(TrayAppProviderObservingTest, AnOwnerPublicationIsNotToldAgain) {
    provider_->layoutStore().moveItem("com.knollsoft.Rectangle", TrayTarget::overflow, 0,
                                      *provider_->lastSnapshot());
    TrayAppSnapshot published = provider_->snapshotToPublish();
    EXPECT_EQ(idsOf(published.overflow), (Ids{"com.knollsoft.Rectangle"}));
    provider_->refresh();
    EXPECT_TRUE(changes_.empty());
}

// Releasing the provider is enough to end the notifications; no separate stop call comes first.
TEST_F(TrayAppProviderObservingTest, AProviderThatIsGoneIgnoresNotifications) {
    provider_.reset();
    mac_.workspace.quitApp("com.example.clock");
    mac_.runtime.runUntilIdle();
    EXPECT_TRUE(changes_.empty());
}

}  // namespace
}  // namespace qvt
