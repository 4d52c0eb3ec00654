/*
 * Builds the providers the shell shares and keeps one instance of each. Most are made together in
 * the constructor from the platform's ports, and several of them use the same icon cache. The
 * notification store, the start app provider, the AI provider and the update controller are made
 * on the first call of their accessor, which then returns the kept instance. The now-playing
 * provider is the exception: a new one is made on each call and is not kept here.
 */
#include "app/entry/AppProviders.h"

#include <string>
#include <utility>

namespace qvt {

namespace {

constexpr double kQuickSettingsPollInterval = 2.0;

// The language the keyboard layouts are named in, as the environment gives it.
std::string localeOf(const Runtime& runtime) {
    // An LC_ALL that is set but empty counts as unset. With LC_ALL="" and LANG="de_DE.UTF-8" the
    // result is "de_DE.UTF-8", passed on whole with its encoding suffix; with neither variable
    // present it is "en".
    auto locale = runtime.environment("LC_ALL");
    if (!locale || locale->empty()) locale = runtime.environment("LANG");
    return locale.value_or("en");
}

}  // namespace

// Members are initialised in the order the class declares them, not the order of this list.
// platform_ must therefore be declared before everything that reads it, iconCache_ before the
// providers that take it, pinnedApps_ before taskbarApps_, which dereferences it, and
// trayLayoutStore_ before trayApps_. Each moved field of `d` is used once, so a second use added
// here would find it moved from.
AppProviders::AppProviders(Dependencies d)
    : platform_(d.platform),
      nowPlayingAutomation_(d.nowPlayingAutomation),
      aiEndpoints_(std::move(d.aiEndpoints)),
      makeUpdater_(std::move(d.makeUpdater)),
      iconCache_(AppIconCache::create(
          {platform_.runtime, platform_.log, platform_.bundles, platform_.fileSystem, platform_.images})),
      quickSettings_(QuickSettingsProvider::create(
          {platform_.runtime, platform_.log, platform_.hostStatistics, platform_.powerSources,
           platform_.systemControls, platform_.processes},
          kQuickSettingsPollInterval)),
      trackpadMiddleClick_(TrackpadMiddleClickManager::create(
          {platform_.runtime, platform_.log, platform_.systemControls.multitouch,
           platform_.systemControls.pointer, platform_.windowServer})),
      // The window-id requests act through the list from the start.
      taskbarWindows_(TaskbarWindowProvider::create(
          {platform_.runtime, platform_.log, platform_.workspace, platform_.windowServer,
           platform_.accessibility, platform_.bundles, iconCache_},
          d.taskbarClickLogging)),
      pinnedApps_(std::make_unique<PinnedAppStore>(
          PinnedAppStore::Ports{platform_.preferences, platform_.workspace, platform_.bundles, platform_.log,
                                platform_.fileSystem.startupDiskRoot()})),
      taskbarApps_(TaskbarAppProvider::create({platform_.workspace, platform_.fileSystem, platform_.bundles,
                                               platform_.log, iconCache_, *pinnedApps_})),
      appActions_(AppActions::create({
          .runtime = platform_.runtime,
          .log = platform_.log,
          .workspace = platform_.workspace,
          .bundles = platform_.bundles,
          .fileSystem = platform_.fileSystem,
          .activator = AppActivator::create({platform_.runtime, platform_.log, platform_.workspace,
                                             platform_.processes, platform_.bundles, platform_.fileSystem}),
          .onRelaunched = std::move(d.onRelaunched),
      })),
      windowThumbnails_(
          WindowThumbnailService::create({platform_.runtime, platform_.log, platform_.screenCapture})),
      calendarEvents_(CalendarEventProvider::create(platform_.calendar, platform_.runtime)),
      languageSources_(LanguageInputSourceProvider::create(platform_.inputSources, platform_.runtime,
                                                           platform_.log, localeOf(platform_.runtime))),
      trayLayoutStore_(platform_.preferences, platform_.log),
      trayApps_(TrayAppProvider::create(
          {platform_.workspace, platform_.bundles, platform_.fileSystem, platform_.log}, iconCache_,
          trayLayoutStore_)) {}

// The reference is to the member itself, so it is valid only while this object lives; copy the
// shared_ptr to hold the store longer. The check and the assignment take no lock, so calls must
// not overlap across threads.
const std::shared_ptr<NotificationStore>& AppProviders::notificationStore() {
    if (!notificationStore_) {
        // The ports are given by position, so their order here must match the one Ports declares.
        NotificationStore::Ports ports{platform_.runtime,       platform_.log,     platform_.accessibility,
                                       platform_.workspace,     platform_.bundles, platform_.fileSystem,
                                       platform_.propertyLists, iconCache_};
        notificationStore_ = NotificationStore::create(
            ports, NotificationDatabase::Layout::underHome(platform_.fileSystem.homeDirectory()));
    }
    return notificationStore_;
}

const std::shared_ptr<StartAppProvider>& AppProviders::startAppProvider() {
    if (!startAppProvider_) {
        startAppProvider_ = StartAppProvider::create({platform_.runtime, platform_.log, platform_.fileSystem,
                                                      platform_.bundles, platform_.metadata, iconCache_});
    }
    return startAppProvider_;
}

const std::shared_ptr<AIProvider>& AppProviders::aiProvider() {
    if (!aiProvider_) {
        // The endpoints were fixed at construction and are read here once, when the provider is
        // made.
        aiProvider_ = AIProvider::create(platform_.runtime, platform_.network, platform_.keychain,
                                         platform_.log, aiEndpoints_);
    }
    return aiProvider_;
}

// Null when no updater factory was supplied, so callers must check the result. The controller
// stays owned by this object and must not be deleted by the caller.
SparkleUpdateController* AppProviders::updateController() {
    // Testing the factory first matters because calling an empty std::function throws
    // std::bad_function_call.
    if (!updateController_ && makeUpdater_) {
        updateController_ = SparkleUpdateController::create(platform_.runtime, platform_.log, makeUpdater_());
    }
    return updateController_.get();
}

// Two calls give two separate providers that share the icon cache. The caller holds the result,
// since nothing is stored here, which is also why the method can be const.
std::shared_ptr<NowPlayingProvider> AppProviders::makeNowPlayingProvider() const {
    NowPlayingProvider::Ports ports{platform_.runtime,     platform_.log,       platform_.childProcesses,
                                    platform_.appleScript, platform_.workspace, platform_.bundles,
                                    platform_.mediaKeys,   iconCache_};
    return NowPlayingProvider::create(ports, mediaHelperProgram(platform_.bundles.mainBundle().path),
                                      nowPlayingAutomation_);
}

}  // namespace qvt
