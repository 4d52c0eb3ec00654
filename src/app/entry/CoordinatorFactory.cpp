/*
 * Packs a composition into a function that the application controller calls at launch, when the
 * bridge, the settings store and the thumbnail handler exist. That call builds the web-view host,
 * hands it to a new window coordinator, and returns the coordinator wrapped in an adapter.
 */
#include "app/entry/CoordinatorFactory.h"

#include <string>
#include <utility>
#include <vector>

#include "app/WindowCoordinatorAdapter.h"
#include "foundation/webview/WebViewHost.h"

namespace qvt {

namespace {

// The statuses are read anew at each call, so a page that loads later gets the current ones. Only
// a reference to the centre is held.
WindowCoordinator::PermissionStatuses statusesOf(PermissionCenter& permissions) {
    return [&permissions] {
        std::vector<std::pair<std::string, std::string>> statuses;
        for (const auto& [kind, status] : permissions.allStatuses()) {
            statuses.emplace_back(rawValue(kind), rawValue(status));
        }
        return statuses;
    };
}

// Runs both callbacks in order, skipping an empty first one. Without a second, the first is
// returned as it is, so two empty callbacks give an empty result and not a wrapper that does
// nothing.
WindowCoordinator::WebViewReady chain(WindowCoordinator::WebViewReady first,
                                      WindowCoordinator::WebViewReady then) {
    if (!then) return first;
    return [first = std::move(first), then = std::move(then)](WindowCase kind,
                                                              const std::shared_ptr<WebView>& view) {
        if (first) first(kind, view);
        then(kind, view);
    };
}

}  // namespace

AppDelegate::CoordinatorFactory makeCoordinatorFactory(CoordinatorComposition c) {
    // The closure owns the composition, but its registry and permission centre are still
    // references to the caller's objects.
    return [c = std::move(c)](
               const AppDelegate::LaunchContext& launch) -> std::shared_ptr<AppWindowCoordinator> {
        const Platform& platform = c.platform;
        auto host = WebViewHost::create(platform.webViews, platform.runtime, platform.log, platform.bundles,
                                        c.registry, launch.thumbnailSchemeHandler);
        auto coordinator = WindowCoordinator::create({
            .bridge = launch.bridge,
            .webViewHost = std::move(host),
            .settingsStore = launch.settingsStore,
            .runtime = platform.runtime,
            .log = platform.log,
            .screens = platform.screens,
            .panels = platform.panels,
            .resourcePath = platform.bundles.mainBundle().resourcePath,
            .onWebViewReady = chain(launch.onWebViewLoaded, c.onWebViewLoaded),
            .permissionStatuses = statusesOf(c.permissionCenter),
            .registry = c.registry,
            .preparesFlyouts = c.preparesFlyouts,
        });
        // This has to come before the return, which moves the coordinator into the adapter and
        // leaves the local pointer empty.
        if (c.onCoordinatorMade) c.onCoordinatorMade(coordinator);
        return std::make_shared<WindowCoordinatorAdapter>(std::move(coordinator), platform.panels,
                                                          platform.log);
    };
}

}  // namespace qvt
