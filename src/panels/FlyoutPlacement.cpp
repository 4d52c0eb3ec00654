/*
 * Picks a screen for a flyout, asks the frame functions for a rectangle on it and sets that on the
 * slot's panel. place() branches on the kind; the screen usually comes from startScreen,
 * appWindowsScreen or flyoutScreen, which try candidates in order and end at the main or first
 * screen. frameAboveButton only computes a frame and moves nothing. Its result can be stored as
 * the slot's anchorFrame, which later place() calls for the popups prefer over the default
 * position.
 */
#include "panels/FlyoutPlacement.h"

#include <algorithm>

#include "panels/FlyoutGeometry.h"
#include "panels/ScreenLookup.h"
#include "panels/TaskbarGeometry.h"

namespace qvt {

namespace {

constexpr Size kFallbackSize{800, 600};

}  // namespace

FlyoutPlacement::FlyoutPlacement(Dependencies d)
    : settingsStore_(d.settingsStore),
      screens_(d.screens),
      panels_(d.panels),
      factory_(std::move(d.factory)),
      taskbar_(d.taskbar) {}

// The slot must hold a panel, except for the taskbar kind, which is left alone. Only the settings
// window uses requester, and only on show; the overflow popup's visibility is likewise decided on
// show alone.
void FlyoutPlacement::place(WindowCase windowCase, const FlyoutSlot& slot,
                            const std::shared_ptr<WebView>& requester, Placing placing) const {
    const PanelRef& panel = slot.panel;
    const Size size = factory_->specSize(windowCase);
    switch (windowCase) {
        case WindowCase::taskbar: return;
        case WindowCase::taskbarAppWindows: placeTaskbarAppWindows(slot); return;
        case WindowCase::taskbarOverflow:
            placeTaskbarOverflow(slot);
            if (placing == Placing::onShow) applyTaskbarOverflowHeight(panel);
            return;
        case WindowCase::start: placeOnScreen(panel, startScreen(), startFlyoutFrame, size); return;
        case WindowCase::search: placeOnScreen(panel, flyoutScreen(panel), searchFlyoutFrame, size); return;
        case WindowCase::calendar:
        case WindowCase::quickSettings:
            placeOnScreen(panel, flyoutScreen(panel), cornerFlyoutFrame, size);
            return;
        case WindowCase::notifications:
            placeOnScreen(panel, flyoutScreen(panel), notificationsFlyoutFrame, size);
            return;
        case WindowCase::language:
        case WindowCase::tray: placeAnchoredPopup(slot, windowCase); return;
        case WindowCase::securityDialog: placeSecurityDialog(panel); return;
        case WindowCase::settings:
            if (placing == Placing::onRelayout)
                keepSettingsOnScreen(panel);
            else
                placeSettingsNear(panel, requester);
            return;
    }
}

Rect FlyoutPlacement::frameAboveButton(WindowCase windowCase, const Rect& button, std::optional<Size> size,
                                       const Panel& caller, const FlyoutSlot& slot) const {
    Size wanted = size ? *size : factory_->specSize(windowCase);
    // The negated comparisons catch NaN as well as zero and negative sizes.
    if (!(wanted.width > 0) || !(wanted.height > 0)) wanted = kFallbackSize;
    std::optional<Screen> callerScreen = caller.screen();
    // When the caller is on no screen the slot's own panel is asked, so slot.panel must be set by
    // then.
    std::optional<Screen> screen = callerScreen ? callerScreen : slot.panel->panel().screen();
    if (!screen) screen = mainOrFirstScreen(screens_);
    // With no screen at all the bounds are exactly the popup's size at (0, 0), which makes the
    // final clamp put it at (0, 0).
    const Rect bounds = screen ? screen->frame : Rect{{0, 0}, wanted};
    const auto& settings = settingsStore_.payload().taskbar;
    // The taskbar is asked for its height only on the caller's own screen; for a fallback screen
    // the height follows from the theme and size settings.
    const double reserved = callerScreen ? taskbar_.taskbarReservedHeight(*callerScreen)
                                         : qvt::taskbarReservedHeight(settings.theme, settings.size);
    // A button spanning x 700 to 740 and ending at y 40, with 48 reserved on a screen at (0, 0),
    // puts a 400 wide popup at x 720 - 200 = 520 and y max(40, 48) = 48.
    const Point origin{button.midX() - wanted.width / 2, std::max(button.maxY(), bounds.minY() + reserved)};
    return clampedIntoScreen(bounds, origin, wanted);
}

// frameFor is one of the frame functions sharing this signature, so place() chooses the layout
// while the screen check and the reserved height are handled once here.
void FlyoutPlacement::placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                                    Rect (*frameFor)(const Rect& screen, double reserved, Size size),
                                    Size size) const {
    if (!screen) return;
    panel->panel().setFrame(frameFor(screen->frame, taskbar_.taskbarReservedHeight(*screen), size), true);
}

void FlyoutPlacement::placeTaskbarAppWindows(const FlyoutSlot& slot) const {
    auto screen = appWindowsScreen(slot);
    if (!screen) return;
    // The pointer's x centres the popup only while the slot has no anchorFrame; once there is one,
    // its position and size win over the default size.
    slot.panel->panel().setFrame(taskbarPopupFrame(screen->frame, taskbar_.taskbarReservedHeight(*screen),
                                                   factory_->specSize(WindowCase::taskbarAppWindows),
                                                   slot.anchorFrame, panels_.mouseLocation().x),
                                 true);
}

void FlyoutPlacement::placeTaskbarOverflow(const FlyoutSlot& slot) const {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    double reserved = taskbar_.taskbarReservedHeight(*screen);
    Rect frame = taskbarPopupFrame(screen->frame, reserved, factory_->specSize(WindowCase::taskbarOverflow),
                                   slot.anchorFrame, panels_.mouseLocation().x);
    // A reported height replaces the anchored or default one, and y returns to the top of the band
    // so the popup grows upward from the taskbar. x and width stay as computed above.
    if (auto height = taskbar_.taskbarOverflowHeightOn(*screen)) {
        frame.origin.y = screen->frame.minY() + reserved;
        frame.size.height = *height;
    }
    slot.panel->panel().setFrame(frame, true);
}

// The overflow popup stays invisible until its page has reported the height it needs.
void FlyoutPlacement::applyTaskbarOverflowHeight(const PanelRef& panel) const {
    Panel& p = panel->panel();
    auto screen = flyoutScreen(panel);
    // height is empty without a screen too, so past the check below screen can be dereferenced.
    auto height = screen ? taskbar_.taskbarOverflowHeightOn(*screen) : std::nullopt;
    if (!height) {
        p.setAlphaValue(0);
        return;
    }
    // x and width are taken from the frame placeTaskbarOverflow has just set, so this has to run
    // after it.
    Rect current = p.frame();
    double x = clampToRange(current.minX(), screen->frame.minX(), screen->frame.maxX() - current.width());
    p.setFrame(
        {{x, screen->frame.minY() + taskbar_.taskbarReservedHeight(*screen)}, {current.width(), *height}},
        true);
    // Made visible only after the frame is set, so the popup does not appear at its provisional
    // height.
    p.setAlphaValue(1);
}

void FlyoutPlacement::placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase) const {
    auto screen = flyoutScreen(slot.panel);
    if (!screen) return;
    slot.panel->panel().setFrame(anchoredPopupFrame(screen->frame, taskbar_.taskbarReservedHeight(*screen),
                                                    factory_->specSize(windowCase), slot.anchorFrame),
                                 true);
}

void FlyoutPlacement::placeSecurityDialog(const PanelRef& panel) const {
    auto screen = flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(
        centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::securityDialog)), true);
}

void FlyoutPlacement::placeSettings(const PanelRef& panel, const std::optional<Screen>& preferred) const {
    // An empty preferred falls back to flyoutScreen; keepSettingsOnScreen relies on this to
    // recentre a window whose screen is gone.
    auto screen = preferred ? preferred : flyoutScreen(panel);
    if (!screen) return;
    panel->panel().setFrame(centeredFlyoutFrame(screen->frame, factory_->specSize(WindowCase::settings)),
                            true);
}

// The settings window opens on the screen of the page that asked for it, when that page is in a window.
void FlyoutPlacement::placeSettingsNear(const PanelRef& panel,
                                        const std::shared_ptr<WebView>& requester) const {
    // Any missing link (no requester, no view for it, no window around that view) leaves screen
    // empty, and placeSettings then chooses one itself.
    std::optional<Screen> screen;
    if (requester) {
        if (auto view = panels_.viewForWebView(requester)) {
            if (auto window = (*view)->window()) screen = window->screen();
        }
    }
    placeSettings(panel, screen);
}

// The settings window is an ordinary, resizable window the user may have moved and sized; a change
// of settings or screens leaves it where it is, unless its screen went away (it is centred again)
// or it no longer fits on the screen it is on (it is moved back onto it).
void FlyoutPlacement::keepSettingsOnScreen(const PanelRef& panel) const {
    Panel& p = panel->panel();
    auto screen = p.screen();
    if (!screen) {
        placeSettings(panel, std::nullopt);
        return;
    }
    const Rect frame = p.frame();
    // On a screen spanning x 0 to 1440, a window 800 wide at x 900 moves to 1440 - 800 = 640 and
    // keeps its size. One that already fits gets no setFrame call.
    Rect kept = clampedIntoScreen(screen->frame, frame.origin, frame.size);
    if (kept != frame) p.setFrame(kept, true);
}

std::optional<Screen> FlyoutPlacement::startScreen() const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    // The key window counts only when it is one of the taskbar's panels, so focus in another
    // window does not decide where start opens.
    if (auto key = panels_.keyWindow()) {
        for (const auto& [display, panel] : taskbar_.taskbarWindows()) {
            if (panel->platformPanel() == key) {
                if (auto screen = key->screen()) return screen;
            }
        }
    }
    if (auto screen = taskbar_.firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> FlyoutPlacement::appWindowsScreen(const FlyoutSlot& popup) const {
    auto screens = screens_.screens();
    // The button's centre comes before the pointer, so the popup stays on its button's screen
    // after the pointer has moved to another display.
    if (popup.buttonAnchorFrame) {
        if (auto screen = screenContainingPoint(screens, popup.buttonAnchorFrame->center())) return screen;
    }
    if (auto screen = screenContainingPoint(screens, panels_.mouseLocation())) return screen;
    if (popup.panel) {
        if (auto screen = popup.panel->panel().screen()) return screen;
    }
    if (auto screen = taskbar_.firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

std::optional<Screen> FlyoutPlacement::flyoutScreen(const PanelRef& panel) const {
    if (auto screen = screenContainingPoint(screens_.screens(), panels_.mouseLocation())) return screen;
    // Only this panel being the key window counts; another key window is passed over. A null panel
    // is allowed and skips the step.
    if (auto key = panels_.keyWindow(); key && panel && panel->platformPanel() == key) {
        if (auto screen = key->screen()) return screen;
    }
    if (auto screen = taskbar_.firstTaskbarScreen()) return screen;
    return mainOrFirstScreen(screens_);
}

}  // namespace qvt
