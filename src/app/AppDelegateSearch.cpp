// The search requests of AppDelegate: the search services and the handlers built over them.
#include "app/AppDelegate.h"

namespace qvt {

void AppDelegate::buildSearchRequestHandlers() {
    // Built by the constructor, so the handlers reach the delegate through `this`: the delegate
    // owns them and they are only called from its dispatcher.
    search_ = std::make_unique<SearchServices>(SearchServices::Dependencies{
        .platform = platform_,
        .bridge = [this] { return bridge_; },
        .activateApp = [this](const BridgeCall& call) { return appRequests_->handleAppActivate(call); },
        .navigateSettings =
            [this](std::optional<std::string> tab, std::optional<std::string> anchor) {
                sendSettingsNavigation({std::move(tab), std::nullopt, std::move(anchor)});
            },
        .pinnedApplications = [this] { return taskbarItems_->appsAsShown().pinned; },
        .startApps = [this] { return startAppProvider(); },
        .onStartAppsIndexBuilt = [this] { events_.publishStartAppsIndexChanged(); },
    });
    search_->registerRows(dispatcher_->table());
}

}  // namespace qvt
