// The notifications of AppDelegate: the store, its requests and its change events.
#include "app/AppDelegate.h"

namespace qvt {

// The store is made on the first call and handed out again on later ones, so the request handlers,
// which reach it through this getter, and startCoreServices(), which starts it, share one
// instance.
const std::shared_ptr<NotificationStore>& AppDelegate::notificationStore() {
    if (!notificationStore_) {
        NotificationStore::Ports ports{platform_.runtime,       platform_.log,     platform_.accessibility,
                                       platform_.workspace,     platform_.bundles, platform_.fileSystem,
                                       platform_.propertyLists, iconCache_};
        notificationStore_ = NotificationStore::create(
            ports, NotificationDatabase::Layout::underHome(platform_.fileSystem.homeDirectory()));
    }
    return notificationStore_;
}

// Needs dispatcher_ in place, as the rows go into its table at once. The store is passed as a
// getter, so building the handlers does not itself create it.
void AppDelegate::buildNotificationRequestHandlers() {
    // The area lives inside this delegate and guards its own late completions, so it may hold `this`.
    notificationRequests_ =
        std::make_unique<NotificationRequestHandlers>(NotificationRequestHandlers::Dependencies{
            .store = [this] { return notificationStore(); },
            .publish = [this](const NotificationSnapshot& snapshot) { events_.publishNotifications(snapshot); },
            .activateApp =
                [this](const std::optional<std::string>& bundleIdentifier, const std::string& appName) {
                    activateNotificationApp(bundleIdentifier, appName);
                },
        });
    notificationRequests_->registerRows(dispatcher_->table());
}

void AppDelegate::activateNotificationApp(const std::optional<std::string>& bundleIdentifier,
                                          const std::string& appName) {
    // Without the application request area there is no activator to ask, so the call ends without
    // effect.
    if (!appRequests_) return;
    // An empty name is passed on as no name: identifier "a.b" with name "" reaches the activator
    // as the identifier alone.
    appRequests_->activator().activateApp({.bundleIdentifier = bundleIdentifier,
                                           .appName = appName.empty() ? std::nullopt : std::optional(appName)});
}

}  // namespace qvt
