// The page's requests about its panels: anchoring a flyout to its button, moving and miniaturising
// a panel, the overflow popup's height, the centre overflow and the app-window popup's target.
#include <fmt/format.h>

#include <algorithm>

#include "panels/FlyoutGeometry.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"
#include "panels/ViewGeometry.h"
#include "panels/WindowCoordinator.h"

namespace qvt {

namespace {

// Stands in for a panel size that has a side of zero or less.
constexpr Size kFallbackSize{800, 600};
// The overflow popup keeps this much room free below the top of its screen.
constexpr double kOverflowTopMargin = 8;

// Log form of a rectangle, in the order x, y, width, height.
std::string rectText(const Rect& r) {
    return fmt::format("({}, {}, {}, {})", r.minX(), r.minY(), r.width(), r.height());
}

}  // namespace

// The window a page sits in, or null when there is no web view, no view for it, or the view is in
// no window. The overflow methods below use it to find the caller's display.
std::shared_ptr<Panel> WindowCoordinator::hostPanel(const std::shared_ptr<WebView>& webView) const {
    if (!webView) return nullptr;
    auto view = panels_.viewForWebView(webView);
    return view ? (*view)->window() : nullptr;
}

// Turns the button's rectangle from page to screen coordinates, centres the panel above it, keeps
// it on the screen and records the result in the slot. Returns the new frame, or nothing, with no
// panel moved, when the kind has no open panel or the caller is in no window.
std::optional<Rect> WindowCoordinator::updateAnchor(WindowCase windowCase, const Rect& anchor,
                                                    std::optional<Size> size,
                                                    const std::shared_ptr<WebView>& webView) {
    // The taskbar's panels stand where their displays put them; framing one as a popup would move
    // the bar until the next relayout.
    FlyoutSlot* slot = flyouts_.find(windowCase);
    if (!slot || !slot->panel || !webView) return std::nullopt;
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    if (!caller) return std::nullopt;

    const Rect button = webViewRectToScreen(anchor, **view, *caller);
    Size wanted = size ? *size : factory_->specSize(windowCase);
    // Written as a negated comparison so that NaN is caught too. One bad side replaces the whole
    // size: 300 by 0 becomes 800 by 600.
    if (!(wanted.width > 0) || !(wanted.height > 0)) wanted = kFallbackSize;
    std::optional<Screen> callerScreen = caller->screen();
    // The caller's screen wins, so the flyout opens where its button is; the panel's own screen
    // and then the main or first one are fallbacks. With no screen at all, the bounds shrink to
    // the panel's own size at the origin.
    std::optional<Screen> screen = callerScreen ? callerScreen : slot->panel->panel().screen();
    if (!screen) screen = mainOrFirstScreen(screens_);
    const Rect bounds = screen ? screen->frame : Rect{{0, 0}, wanted};
    const auto& settings = taskbarSettings();
    const double reserved = callerScreen ? taskbar_->taskbarReservedHeight(*callerScreen)
                                         : qvt::taskbarReservedHeight(settings.theme, settings.size);

    // A button from x 500 to 540 with its top at 44, a panel 400 wide and 48 reserved on a screen
    // starting at y 0 give x 520 - 200 = 320 and y max(44, 48) = 48, so the panel clears the
    // taskbar even when the button ends below its top.
    const Point origin{button.midX() - wanted.width / 2, std::max(button.maxY(), bounds.minY() + reserved)};
    const Rect frame = clampedIntoScreen(bounds, origin, wanted);
    slot->panel->panel().setFrame(frame, true);

    // Which rectangles are kept depends on the kind: the button, the panel's frame, or both. Kinds
    // not listed are moved, but nothing is recorded for them.
    switch (windowCase) {
        case WindowCase::start:
            slot->buttonAnchorFrame = button;
            logger_.debug(
                fmt::format("start anchor updated anchor={} frame={}", rectText(button), rectText(frame)));
            break;
        case WindowCase::search:
        case WindowCase::quickSettings: slot->buttonAnchorFrame = button; break;
        case WindowCase::tray: slot->anchorFrame = frame; break;
        case WindowCase::taskbarAppWindows:
            slot->anchorFrame = frame;
            slot->buttonAnchorFrame = button;
            // A close still pending from before the move is called off, and the hover check runs
            // only after both new rectangles are stored.
            slot->pendingClose.cancel();
            evaluateTaskbarAppWindowsHover(false);
            break;
        case WindowCase::taskbarOverflow:
        case WindowCase::language:
            slot->anchorFrame = frame;
            slot->buttonAnchorFrame = button;
            break;
        default: break;
    }
    return frame;
}

bool WindowCoordinator::startWindowDrag(WindowCase windowCase, const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    auto event = panels_.currentEvent();
    if (!event) return false;
    return panel->panel().performWindowDrag(*event);
}

bool WindowCoordinator::setMinimized(WindowCase windowCase, bool minimized,
                                     const std::shared_ptr<WebView>& webView) {
    PanelRef panel = window(windowCase, webView);
    if (!panel) return false;
    Panel& p = panel->panel();
    if (minimized) {
        p.miniaturize();
        return true;
    }
    p.deminiaturize();
    panels_.activateIgnoringOtherApps(true);
    if (p.canBecomeKeyWindow())
        p.makeKeyAndOrderFront();
    else
        p.orderFrontRegardless();
    return true;
}

// Limits the height a page asks for, keeps it for the caller's display and resizes the overflow
// popup if it is there. Returns the height in use, which can be less than requested, or 0 when the
// caller is on no known display.
double WindowCoordinator::setTaskbarOverflowHeight(const std::shared_ptr<WebView>& webView, double height) {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return 0;

    double reserved = taskbar_->taskbarReservedHeight(*screen);
    // When nothing is reserved, the limit still leaves out a taskbar's height, while the popup's
    // position below uses the reserved value itself and so starts at the screen's bottom edge.
    const double band = reserved > 0 ? reserved : taskbarHeight(taskbarSettings().size);
    // On a screen 900 high with a band of 48 the limit is 900 - 48 - 8 = 844, so 1000 becomes 844
    // and -5 becomes 0. The outer max stops a very low screen from giving a negative limit.
    const double largest = std::max(screen->frame.height() - band - kOverflowTopMargin, 0.0);
    const double used = std::min(std::max(height, 0.0), largest);

    if (used > 0) {
        taskbar_->keepTaskbarOverflowHeight(*display, used);
        // Only the overflow popup takes the height, and only on the display it was meant for: a
        // report from the taskbar's own page must not resize the taskbar.
        FlyoutSlot& overflow = *flyouts_.find(WindowCase::taskbarOverflow);
        auto popupScreen = overflow.panel ? overflow.panel->panel().screen() : std::nullopt;
        if (popupScreen && displayId(*popupScreen) == display) {
            Panel& popup = overflow.panel->panel();
            const Rect current = popup.frame();
            // Width and horizontal place are kept, except that x is pulled back when the popup
            // would stick out of the screen.
            const double x =
                clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
            const Rect frame{{x, screen->frame.minY() + reserved}, {current.width(), used}};
            popup.setFrame(frame, true);
            overflow.anchorFrame = frame;
            // A popup that is still see-through becomes opaque only after it has its final frame.
            if (popup.alphaValue() < 1) popup.setAlphaValue(1);
        }
    } else {
        // Zero clears the kept height but leaves an open popup's frame as it is.
        taskbar_->keepTaskbarOverflowHeight(*display, 0);
    }
    // A closed taskbar stays closed; syncing it would build its panels again.
    if (taskbar_->isTaskbarOpen()) taskbar_->syncTaskbarWindows();
    return used;
}

void WindowCoordinator::updateCenterOverflowIds(std::vector<std::string> ids,
                                                const std::shared_ptr<WebView>& webView) {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return;
    // The list is stored even when no popup is visible, so centerOverflowIds() can return it
    // later. This must come before the loop below, which moves the strings out of ids.
    taskbar_->keepCenterOverflowIds(*display, ids);

    const FlyoutSlot& overflow = *flyouts_.find(WindowCase::taskbarOverflow);
    if (!overflow.isVisible() || !bridge_) return;
    auto popupScreen = overflow.panel->panel().screen();
    // The popup is told only when it is on the caller's display, since each display has its own
    // list.
    if (!popupScreen || displayId(*popupScreen) != display) return;
    auto popupView = firstWebView(overflow.panel->panel());
    if (!popupView) return;
    JSONValue::Array list;
    for (auto& id : ids) list.emplace_back(std::move(id));
    bridge_->sendEvent("taskbar.centerOverflowChanged", JSONValue::Object{{"ids", std::move(list)}},
                       *popupView);
}

// Reads the list kept for the caller's display, so the taskbar's page and a popup on the same
// display get the same ids. An empty result can also mean that the display is unknown.
std::vector<std::string> WindowCoordinator::centerOverflowIds(const std::shared_ptr<WebView>& webView) const {
    auto caller = hostPanel(webView);
    auto screen = caller ? caller->screen() : std::nullopt;
    auto display = screen ? displayId(*screen) : std::nullopt;
    if (!display) return {};
    return taskbar_->centerOverflowIdsOn(*display);
}

// Replaces both parts of the target. The old window ids are dropped first, so a call without ids
// does not leave earlier ones behind.
void WindowCoordinator::setTaskbarAppWindowsTarget(std::optional<std::string> bundleId,
                                                   std::optional<std::vector<std::int64_t>> windowIds) {
    taskbarAppWindowsTargetBundleIdValue_ = std::move(bundleId);
    taskbarAppWindowsTargetWindowIdsValue_.reset();
    if (!windowIds) return;
    // Ids of zero or less are removed: 0, -1 and 7 leave just 7. If none remain, the stored value
    // stays unset, the same as when no list was given.
    std::erase_if(*windowIds, [](std::int64_t id) { return id <= 0; });
    if (!windowIds->empty()) taskbarAppWindowsTargetWindowIdsValue_ = std::move(windowIds);
}

}  // namespace qvt
