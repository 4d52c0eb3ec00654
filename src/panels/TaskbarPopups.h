// TaskbarPopups: what the taskbar's pages tell about its two popups: the height the overflow popup's
// content needs and the items left out of the bar's centre, per display, and the application (and
// its windows) the app-window popup lists.
//
//   TaskbarPopups popups({.bridge = bridge, .settingsStore = settings, .panels = panels, ...});
//   double kept = popups.setTaskbarOverflowHeight(page, 320);
//   popups.setTaskbarAppWindowsTarget("com.apple.Safari", std::vector<std::int64_t>{12, 14});
//
// A page counts for the display of the panel it is in; a page in no window is ignored.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/settings/SettingsStore.h"
#include "panels/FlyoutSlots.h"
#include "panels/TaskbarPanels.h"
#include "platform/Panels.h"
#include "platform/WebView.h"

namespace qvt {

class TaskbarPopups {
public:
    struct Dependencies {
        std::shared_ptr<WebUIBridge> bridge;
        SettingsStore& settingsStore;
        Panels& panels;
        // The taskbar's panels; they outlive this.
        TaskbarPanels& taskbar;
        // The flyouts' slots, of which this frames the overflow popup's; they outlive this.
        FlyoutSlots& slots;
    };

    explicit TaskbarPopups(Dependencies dependencies);

    // The height the overflow popup's content needs on the display of the asking page, capped to the
    // room above the taskbar; 0 forgets the display's height. Applies it to the overflow popup when
    // that is open on the display and answers the height kept (0 when none could be).
    double setTaskbarOverflowHeight(const std::shared_ptr<WebView>& webView, double height);
    // The taskbar items that did not fit in the centre of the bar on the asking page's display.
    void updateCenterOverflowIds(std::vector<std::string> ids, const std::shared_ptr<WebView>& webView);
    std::vector<std::string> centerOverflowIds(const std::shared_ptr<WebView>& webView) const;

    // The application whose windows the app-window popup lists, and those windows' numbers (only
    // numbers above 0 are kept; no list instead of an empty one).
    void setTaskbarAppWindowsTarget(std::optional<std::string> bundleId,
                                    std::optional<std::vector<std::int64_t>> windowIds);
    // Forgets both, as the app-window popup closes.
    void clearTaskbarAppWindowsTarget();
    const std::optional<std::string>& taskbarAppWindowsTargetBundleId() const { return targetBundleId_; }
    const std::optional<std::vector<std::int64_t>>& taskbarAppWindowsTargetWindowIds() const {
        return targetWindowIds_;
    }

private:
    // The display of the panel the page is in.
    std::optional<Screen> callerScreen(const std::shared_ptr<WebView>& webView) const;

    std::shared_ptr<WebUIBridge> bridge_;
    SettingsStore& settingsStore_;
    Panels& panels_;
    TaskbarPanels& taskbar_;
    FlyoutSlots& slots_;
    std::optional<std::string> targetBundleId_;
    std::optional<std::vector<std::int64_t>> targetWindowIds_;
};

}  // namespace qvt
