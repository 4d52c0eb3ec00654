// FlyoutPlacement: where each flyout's panel stands: on the screen under the pointer (or the
// taskbar's), in its corner or centred, above the taskbar button that opened it, or, for the
// settings window, where the user left it as long as it fits.
//
//   FlyoutPlacement placement({.settingsStore = settings, .screens = screens, ...});
//   placement.place(WindowCase::search, slot, nullptr, FlyoutPlacement::Placing::onShow);
//
// It keeps nothing of its own: every answer follows from the screens, the pointer, the taskbar's
// panels and the slot it is handed. Without a screen a panel keeps its frame.
//
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>

#include "foundation/settings/SettingsStore.h"
#include "foundation/windows/WindowCase.h"
#include "panels/FlyoutSlots.h"
#include "panels/PanelFactory.h"
#include "panels/TaskbarPanels.h"
#include "platform/Geometry.h"
#include "platform/Panels.h"
#include "platform/Screens.h"
#include "platform/WebView.h"

namespace qvt {

class FlyoutPlacement {
public:
    struct Dependencies {
        SettingsStore& settingsStore;
        Screens& screens;
        Panels& panels;
        std::shared_ptr<PanelFactory> factory;
        // The taskbar's panels; they outlive the placement.
        TaskbarPanels& taskbar;
    };

    // A flyout being shown takes its place afresh; a relayout leaves the settings window where the
    // user put it.
    enum class Placing { onShow, onRelayout };

    explicit FlyoutPlacement(Dependencies dependencies);

    // Places the kind's open panel in `slot`; `requester` is the page that asked for it (the settings
    // window prefers that page's screen). The taskbar is never placed here.
    void place(WindowCase windowCase, const FlyoutSlot& slot, const std::shared_ptr<WebView>& requester,
               Placing placing) const;
    // The frame of the kind's popup above `button` (global coordinates) of a page in `caller`, at
    // `size` or the kind's default size, kept inside the caller's screen and above its taskbar.
    Rect frameAboveButton(WindowCase windowCase, const Rect& button, std::optional<Size> size,
                          const Panel& caller, const FlyoutSlot& slot) const;

private:
    void placeOnScreen(const PanelRef& panel, const std::optional<Screen>& screen,
                       Rect (*frameFor)(const Rect& screen, double reserved, Size size), Size size) const;
    void placeTaskbarAppWindows(const FlyoutSlot& slot) const;
    void placeTaskbarOverflow(const FlyoutSlot& slot) const;
    void applyTaskbarOverflowHeight(const PanelRef& panel) const;
    void placeAnchoredPopup(const FlyoutSlot& slot, WindowCase windowCase) const;
    void placeSecurityDialog(const PanelRef& panel) const;
    void placeSettings(const PanelRef& panel, const std::optional<Screen>& screen) const;
    void placeSettingsNear(const PanelRef& panel, const std::shared_ptr<WebView>& requester) const;
    void keepSettingsOnScreen(const PanelRef& panel) const;

    // The screens the flyouts are shown on.
    std::optional<Screen> startScreen() const;
    std::optional<Screen> appWindowsScreen(const FlyoutSlot& popup) const;
    std::optional<Screen> flyoutScreen(const PanelRef& panel) const;

    SettingsStore& settingsStore_;
    Screens& screens_;
    Panels& panels_;
    std::shared_ptr<PanelFactory> factory_;
    TaskbarPanels& taskbar_;
};

}  // namespace qvt
