// The taskbar's applications: pins resolved where the applications are now, the running ones, the
// frontmost one, and change-only delivery from the workspace's notifications.
#include <gtest/gtest.h>

#include <filesystem>

#include "taskbar/apps/TaskbarAppProvider.h"
#include "unit/taskbar/apps/PinsFixture.h"

namespace qvt {
namespace {

// Three applications are installed and pinned in the order Safari, Notes, Music, so index 1 in the
// stored pins is Notes and index 2 is Music. The provider is built by its member initialiser,
// before SetUp stores the pins, so the tests also rely on pins being read when a snapshot is
// taken.
class TaskbarApps : public test::PinsFixture {
protected:
    void SetUp() override {
        safari = install("Safari", "com.apple.Safari");
        notes = install("Notes", "com.apple.Notes");
        music = install("Music", "com.apple.Music");
        storePins({{"com.apple.Safari", safari}, {"com.apple.Notes", notes}, {"com.apple.Music", music}});
    }
    // Keeps the order and any duplicates, so comparing the result checks both as well as
    // membership.
    static std::vector<std::string> ids(const std::vector<TaskbarApp>& apps) {
        std::vector<std::string> result;
        for (const auto& app : apps) result.push_back(app.bundleIdentifier);
        return result;
    }
    // Starts a process without installing anything, so the identifier, path and policy can be
    // combined freely, including a missing identifier or the path of another application's bundle.
    RunningApplication launchOther(std::optional<std::string> id, std::string path = "",
                                   ActivationPolicy policy = ActivationPolicy::regular) {
        RunningApplication app;
        app.bundleIdentifier = std::move(id);
        if (!path.empty()) app.bundlePath = path;
        app.activationPolicy = policy;
        return mac.workspace.launchProcess(app);
    }

    // Declared before the provider because the provider's initialiser takes it.
    std::shared_ptr<AppIconCache> icons =
        AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    std::shared_ptr<TaskbarAppProvider> provider =
        TaskbarAppProvider::create({mac.workspace, mac.files, mac.bundles, mac.log, icons, store});
    std::string safari, notes, music;
};

TEST_F(TaskbarApps, PinnedAppsAreShownInPinOrderWithNameIconAndPath) {
    auto snapshot = provider->snapshot();
    ASSERT_EQ(snapshot.pinned.size(), 3u);
    // The runtime has not been run since the provider was made, and the icon expected at this
    // point is the placeholder.
    EXPECT_EQ(snapshot.pinned[0], (TaskbarApp{"com.apple.Safari", "Safari", safari,
                                              std::string(AppIconCache::placeholderBase64)}));
    EXPECT_EQ(ids(snapshot.pinned),
              (std::vector<std::string>{"com.apple.Safari", "com.apple.Notes", "com.apple.Music"}));
}

TEST_F(TaskbarApps, AMovedAppIsFoundByIdentifierAndItsNewPathSaved) {
    auto moved = mac.workspace.moveApp("com.apple.Notes", root() + "/Applications/Productivity");
    ASSERT_TRUE(moved.ok());
    auto snapshot = provider->snapshot();
    EXPECT_EQ(snapshot.pinned.at(1).path, *moved);
    // Taking a snapshot is not a pure read: a path that had to be looked up again is written back
    // to the stored pin.
    EXPECT_EQ(storedPins().at(1), (PinnedApp{"com.apple.Notes", *moved}));
}

TEST_F(TaskbarApps, AMissingAppIsHiddenButKeepsItsStoredPinAndPlace) {
    mac.workspace.uninstallApp("com.apple.Notes");
    // Counted after SetUp, whose own storing of the pins goes to the same preferences domain.
    int before = writes();
    auto snapshot = provider->snapshot();
    EXPECT_EQ(ids(snapshot.pinned), (std::vector<std::string>{"com.apple.Safari", "com.apple.Music"}));
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(storedPins().at(1), (PinnedApp{"com.apple.Notes", notes}));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Pinned app missing: com.apple.Notes"));

    install("Notes", "com.apple.Notes");  // back, at the same place, as after an update
    EXPECT_EQ(ids(provider->snapshot().pinned),
              (std::vector<std::string>{"com.apple.Safari", "com.apple.Notes", "com.apple.Music"}));
    // The application is back at the path still stored in its pin, so there is nothing to correct
    // and nothing to write.
    EXPECT_EQ(writes(), before);
}

TEST_F(TaskbarApps, AStoredPathOfAnotherAppsBundleIsNotShownUnderThePin) {
    // The pin names Safari but its path leads to Music's bundle. That path exists, so checking
    // only for existence would show Music under Safari's pin; the identifier found in the bundle
    // has to match too.
    storePins({{"com.apple.Safari", music}});
    auto snapshot = provider->snapshot();
    ASSERT_EQ(snapshot.pinned.size(), 1u);
    EXPECT_EQ(snapshot.pinned[0].path, safari);
    EXPECT_EQ(snapshot.pinned[0].name, "Safari");
    EXPECT_EQ(storedPins(), (std::vector<PinnedApp>{{"com.apple.Safari", safari}}));
}

TEST_F(TaskbarApps, APinWithoutAPathIsFoundByIdentifier) {
    // An empty path gives no place to look first, so the identifier alone must lead to the bundle,
    // and the path found is then saved.
    storePins({{"com.apple.Music", ""}});
    EXPECT_EQ(provider->snapshot().pinned.at(0).path, music);
    EXPECT_EQ(storedPins(), (std::vector<PinnedApp>{{"com.apple.Music", music}}));
}

TEST_F(TaskbarApps, OnlyRegularAppsWithAnIdentifierOtherThanOursRunOnTheTaskbarOncePerApp) {
    // Six processes are started in this test and one row is expected: the two Music processes
    // collapse into one, and the other four are each left out for a reason of their own.
    ASSERT_TRUE(mac.workspace.launchApp("com.apple.Music").ok());
    launchOther("com.apple.Music", music);  // a second process of the same application
    launchOther("com.quorvantile.macos", root() + "/Applications/Quorvantile.app");
    // The path is that of an installed application, so a missing bundle cannot be what keeps this
    // process and the next two off the list.
    launchOther("com.knollsoft.Rectangle", safari, ActivationPolicy::accessory);
    launchOther("com.apple.backgroundtask", safari, ActivationPolicy::prohibited);
    launchOther(std::nullopt, safari);
    auto running = provider->runningApps();
    EXPECT_EQ(ids(running), (std::vector<std::string>{"com.apple.Music"}));
    // A running pinned application is in both lists.
    EXPECT_EQ(provider->snapshot().pinned.at(2).bundleIdentifier, "com.apple.Music");
}

TEST_F(TaskbarApps, RunningAppsSortByNameWithoutLetterCase) {
    using Row = std::pair<const char*, const char*>;
    // Installed and launched in the reverse of the expected order, so launch order cannot pass.
    // Neither can a plain byte comparison, which puts "Beta" first because capitals come before
    // small letters.
    for (auto [name, id] : {Row{"gamma", "x.gamma"}, Row{"Beta", "x.beta"}, Row{"alpha", "x.alpha"}}) {
        install(name, id);
        ASSERT_TRUE(mac.workspace.launchApp(id).ok());
    }
    std::vector<std::string> names;
    for (const auto& app : provider->runningApps()) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
}

TEST_F(TaskbarApps, NamesComeFromTheDisplayNameThenTheNameThenTheFolder) {
    // The bundle carries both "Code" and the display name "VS Code", and the second has to win.
    auto path = mac.workspace.installApp({.name = "Code",
                                          .bundleIdentifier = "com.microsoft.VSCode",
                                          .extraInfo = {{"CFBundleDisplayName", "VS Code"}}});
    ASSERT_TRUE(path.ok());
    ASSERT_TRUE(mac.workspace.launchApp("com.microsoft.VSCode").ok());
    // A bare folder without an Info.plist, so the only name left is the folder's own, without its
    // .app ending.
    ASSERT_TRUE(mac.files.makeDirectory(root() + "/Applications/Plain Tool.app").ok());
    launchOther("com.example.plain", root() + "/Applications/Plain Tool.app");
    std::vector<std::string> names;
    for (const auto& app : provider->runningApps()) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Plain Tool", "VS Code"}));
}

TEST_F(TaskbarApps, NotificationsDeliverOnlyChangesAndStartDeliversNothing) {
    std::vector<TaskbarAppSnapshot> delivered;
    // Starting records a first snapshot, readable through lastSnapshot(), without calling the
    // handler. Later snapshots are compared with it, so the handler hears of changes only.
    provider->start([&](const TaskbarAppSnapshot& snapshot) { delivered.push_back(snapshot); });
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(provider->lastSnapshot().has_value());

    auto launched = mac.workspace.launchApp("com.apple.Music");
    ASSERT_TRUE(launched.ok());
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(ids(delivered.back().running), (std::vector<std::string>{"com.apple.Music"}));

    // Activation changes only the frontmost application; the list of running ones must stay equal
    // to the one delivered before.
    mac.workspace.activate(launched->processIdentifier, ActivationOptions::none);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered.back().activeBundleId, "com.apple.Music");
    EXPECT_EQ(delivered.back().running, delivered.front().running);

    // Activating the application that is already in front leads to an equal snapshot, which is not
    // delivered.
    mac.workspace.activate(launched->processIdentifier, ActivationOptions::none);  // nothing new
    mac.runtime.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(TaskbarApps, AGoneProviderIgnoresNotificationsAndRemovedObserversHearNothing) {
    int calls = 0;
    provider->start([&](const TaskbarAppSnapshot&) { ++calls; });
    // Removing the observers is not final: the same provider is started again further down.
    provider->removeObservers();
    ASSERT_TRUE(mac.workspace.launchApp("com.apple.Music").ok());
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 0);

    provider->start([&](const TaskbarAppSnapshot&) { ++calls; });
    mac.workspace.quitApp("com.apple.Music");
    // Released before the runtime runs again, so whatever the quit has queued finds the provider
    // gone and must neither use it nor call the handler.
    provider.reset();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(TaskbarApps, BundleReadsAreCachedUntilTheInfoPlistChanges) {
    CachedBundles cached(mac.bundles, mac.files);
    ASSERT_TRUE(cached.bundleAt(safari).has_value());
    ASSERT_TRUE(cached.bundleAt(safari).has_value());
    // Two lookups have cost one real read.
    EXPECT_EQ(cached.uncachedReads(), 1u);

    auto plist = safari + "/Contents/Info.plist";
    // The time is set forward by 5 seconds instead of rewriting the file, because a rewrite right
    // away could fall within the time stamp's resolution and go unnoticed. The contents stay the
    // same, so the changed time alone must cause the second read.
    auto later = std::filesystem::last_write_time(plist) + std::chrono::seconds(5);
    std::filesystem::last_write_time(plist, later);
    ASSERT_TRUE(cached.bundleAt(safari).has_value());
    EXPECT_EQ(cached.uncachedReads(), 2u);

    mac.workspace.uninstallApp("com.apple.Safari");
    // A bundle that has been removed must not be answered from the cache.
    EXPECT_FALSE(cached.bundleAt(safari).has_value());
}

}  // namespace
}  // namespace qvt
