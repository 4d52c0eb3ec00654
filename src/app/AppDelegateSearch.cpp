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
        .pinnedApplications = [this] { return taskbarAppsNow().pinned; },
        .startApps = [this] { return startAppProvider(); },
        .onStartAppsIndexBuilt = [this] { publishStartAppsIndexChanged(); },
    });
    search_->registerRows(requestTable_);
}

// The taskbar's applications as last shown, else as they are now.
TaskbarAppSnapshot AppDelegate::taskbarAppsNow() {
    if (!taskbarApps_) return {};
    const auto& last = taskbarApps_->lastSnapshot();
    return last ? *last : taskbarApps_->snapshot();
}

}  // namespace qvt
