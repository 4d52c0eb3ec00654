/*
 * Takes what the taskbar's pages report about its popups, finds the display from the panel holding
 * the page, and stores the value with TaskbarPanels under that display number. If the overflow
 * popup is up on the same display it is updated at once: a height reframes it, a list of ids is
 * sent to its page as an event. The app-window popup's target is plain state kept here, with no
 * display attached.
 */
#include "panels/TaskbarPopups.h"

#include <algorithm>
#include <utility>

#include "panels/FlyoutGeometry.h"
#include "panels/PanelWebView.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"

namespace qvt {

namespace {

// The overflow popup keeps this much room free below the top of its screen.
constexpr double kOverflowTopMargin = 8;

}  // namespace

TaskbarPopups::TaskbarPopups(Dependencies d)
    : bridge_(std::move(d.bridge)),
      settingsStore_(d.settingsStore),
      panels_(d.panels),
      taskbar_(d.taskbar),
      slots_(d.slots) {}

std::optional<Screen> TaskbarPopups::callerScreen(const std::shared_ptr<WebView>& webView) const {
    if (!webView) return std::nullopt;
    // A page without a view, a view in no window and a window on no screen all end as nothing; the
    // callers then answer 0 or an empty list, or just return.
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    return caller ? caller->screen() : std::nullopt;
}

double TaskbarPopups::setTaskbarOverflowHeight(const std::shared_ptr<WebView>& webView, double height) {
    auto screen = callerScreen(webView);
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return 0;

    double reserved = taskbar_.taskbarReservedHeight(*screen);
    // Without a panel on the display reserved is 0, yet the height is still limited as if a bar of
    // the current size were there. On a 1080-point screen with a medium win11 bar, 1080 - 48 - 8 =
    // 1024, so a request for 1500 is kept as 1024.
    const double band = reserved > 0 ? reserved : taskbarHeight(settingsStore_.payload().taskbar.size);
    const double largest = std::max(screen->frame.height() - band - kOverflowTopMargin, 0.0);
    const double used = std::min(std::max(height, 0.0), largest);

    if (used > 0) {
        // Kept before the popup is looked up, so a height reported while it is closed is not lost.
        taskbar_.keepTaskbarOverflowHeight(*display, used);
        // Only the overflow popup takes the height, and only on the display it was meant for: a
        // report from the taskbar's own page must not resize the taskbar.
        FlyoutSlot& overflow = *slots_.find(WindowCase::taskbarOverflow);
        auto popupScreen = overflow.panel ? overflow.panel->panel().screen() : std::nullopt;
        if (popupScreen && displayId(*popupScreen) == display) {
            Panel& popup = overflow.panel->panel();
            const Rect current = popup.frame();
            const double x =
                clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
            const Rect frame{{x, screen->frame.minY() + reserved}, {current.width(), used}};
            popup.setFrame(frame, true);
            overflow.anchorFrame = frame;
            // Raised after the frame is set, so a transparent popup appears at its new size.
            if (popup.alphaValue() < 1) popup.setAlphaValue(1);
        }
    } else {
        taskbar_.keepTaskbarOverflowHeight(*display, 0);
    }
    // A closed taskbar stays closed; syncing it would build its panels again.
    if (taskbar_.isTaskbarOpen()) taskbar_.syncTaskbarWindows();
    return used;
}

void TaskbarPopups::updateCenterOverflowIds(std::vector<std::string> ids,
                                            const std::shared_ptr<WebView>& webView) {
    auto screen = callerScreen(webView);
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return;
    // Passes a copy, because the strings are moved into the event below.
    taskbar_.keepCenterOverflowIds(*display, ids);

    const FlyoutSlot& overflow = *slots_.find(WindowCase::taskbarOverflow);
    if (!overflow.isVisible() || !bridge_) return;
    auto popupScreen = overflow.panel->panel().screen();
    if (!popupScreen || displayId(*popupScreen) != display) return;
    auto popupView = firstWebView(overflow.panel->panel());
    if (!popupView) return;
    JSONValue::Array list;
    for (auto& id : ids) list.emplace_back(std::move(id));
    bridge_->sendEvent("taskbar.centerOverflowChanged", JSONValue::Object{{"ids", std::move(list)}},
                       *popupView);
}

std::vector<std::string> TaskbarPopups::centerOverflowIds(const std::shared_ptr<WebView>& webView) const {
    auto screen = callerScreen(webView);
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return {};
    return taskbar_.centerOverflowIdsOn(*display);
}

void TaskbarPopups::setTaskbarAppWindowsTarget(std::optional<std::string> bundleId,
                                               std::optional<std::vector<std::int64_t>> windowIds) {
    targetBundleId_ = std::move(bundleId);
    // Reset first, so the previous target's windows cannot stay with the new application when no
    // list comes or the filter leaves nothing: {0, 12, -3} becomes {12}, while {0} leaves no list.
    targetWindowIds_.reset();
    if (!windowIds) return;
    std::erase_if(*windowIds, [](std::int64_t id) { return id <= 0; });
    if (!windowIds->empty()) targetWindowIds_ = std::move(windowIds);
}

void TaskbarPopups::clearTaskbarAppWindowsTarget() {
    targetBundleId_.reset();
    targetWindowIds_.reset();
}

}  // namespace qvt
