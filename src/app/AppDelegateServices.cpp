// The services AppDelegate starts when the web application's panels load.
#include "app/AppDelegate.h"

namespace qvt {

void AppDelegate::startCoreServices() {
    if (didStartCoreServices_) return;
    didStartCoreServices_ = true;
    // Not part of this build yet, in their starting order: the application list, the window list
    // (polled every 0.75 s), the notification database, the tray, the input sources, quick-settings
    // monitoring, trackpad middle click, and, when eagerIndexingEnabled(), the search-index warm-up
    // 2.0 s later. The warm-up builds its providers here on the main queue (LazyProvider) and hands
    // only their indexing to the utility queue, so no provider is ever built from two threads.
}

void AppDelegate::startPanelServices(WindowCase, const std::shared_ptr<WebView>&) {
    // Not part of this build yet: calendar observation (calendar panel) and quick-settings monitoring
    // for the panel's display (quick-settings and settings panels).
}

}  // namespace qvt
