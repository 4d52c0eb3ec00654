// ContextMenuPresenter: the two native context menus, the taskbar's and a tray icon's: their panels,
// showing them next to the clicked element, the taskbar menu's fades, and their dismissal by outside
// clicks, Escape and losing key status. Each menu has one slot (ContextMenuSlots) whose panel is made
// on first use and kept.
//
//   auto menus = ContextMenuPresenter::create({.runtime = runtime, .panels = panels, .screens = screens,
//                                              .isTaskbarPanel = ..., .isTrayPopupVisible = ...,
//                                              .closeAppWindowsPopup = ...});
//   menus->showTaskbarContextMenu(webView, std::move(entries), anchor);
//   menus->closeTaskbarContextMenu();
//
// Every closure handed to a monitor, observer, menu row or animation holds the presenter weakly;
// destroying it removes its monitors and observers, and its panels go with it without being ordered
// out.
//
// Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panels/ContextMenuSlots.h"
#include "panels/ContextMenus.h"
#include "panels/menus/TaskbarContextMenuEntry.h"
#include "panels/menus/TrayContextMenuView.h"
#include "platform/Panels.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/Screens.h"
#include "platform/WebView.h"

namespace qvt {

class ContextMenuPresenter final : public ContextMenus,
                                   public std::enable_shared_from_this<ContextMenuPresenter> {
public:
    struct Dependencies {
        Runtime& runtime;
        Panels& panels;
        Screens& screens;
        // Whether the panel is one of the taskbar's: a menu asked for from the taskbar stands on its band.
        std::function<bool(const std::shared_ptr<Panel>&)> isTaskbarPanel;
        // Whether the tray popup is visible: a tray menu over it does not take the keyboard from it.
        std::function<bool()> isTrayPopupVisible;
        // Closes the app-window popup when it is open: a preview of the button gives way to its menu.
        std::function<void()> closeAppWindowsPopup;
    };

    static std::shared_ptr<ContextMenuPresenter> create(Dependencies dependencies);
    ContextMenuPresenter(const ContextMenuPresenter&) = delete;
    ContextMenuPresenter& operator=(const ContextMenuPresenter&) = delete;

    // Shows the taskbar's menu of `entries` next to `anchor` (the page's rectangle of the clicked
    // element): 240 points wide, above the anchor when it fits, fading in as it rises 10 points.
    // Showing it while it is open swaps its entries and moves it at once. False, showing nothing,
    // for no entries or a page in no window.
    bool showTaskbarContextMenu(const std::shared_ptr<WebView>& webView,
                                std::vector<TaskbarContextMenuEntry> entries, const Rect& anchor) override;
    // Hands the drawing of the taskbar's menu of `entries` to the panels to be made ahead, so that
    // the menu opens sooner when it is asked for.
    void prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) override;
    // Fades the taskbar's menu out over 0.16 s; its monitors go at once, shown or not.
    void closeTaskbarContextMenu();
    // Shows the tray icon's menu next to `anchor`; each row runs its action and then closes the menu.
    // False, showing nothing, for a page in no window.
    bool showTrayContextMenu(const std::shared_ptr<WebView>& webView, TrayMenuRequest request) override;
    // Orders the tray menu out at once and removes its monitors.
    void closeTrayMenu();
    // Brings the taskbar's menu, when it shows, back in front of a panel opened after it.
    void keepTaskbarContextMenuInFront();

    const ContextMenuSlots& slots() const { return slots_; }

private:
    friend struct WindowCoordinatorProbe;

    explicit ContextMenuPresenter(Dependencies dependencies);
    Result<void> makeTaskbarContextMenuPanel(ContextMenuSlot& slot, Size size);
    Result<void> makeTrayMenuPanel(ContextMenuSlot& slot, Size size);
    void configureMenuPanel(Panel& panel, std::uint64_t collectionBehavior, bool movable);
    std::shared_ptr<MenuContent> makeTaskbarContextMenuView(std::vector<TaskbarContextMenuEntry> entries);
    std::shared_ptr<MenuContent> makeTrayContextMenuView(const std::string& appName,
                                                         const TrayContextMenuActions& actions, Size size);
    // The menu's outside-click monitors (and Escape, when the local mask takes key downs); `isOpen`
    // tells whether the menu still counts as open, `close` closes it.
    void installContextMenuMonitors(ContextMenuKind kind, EventMask localMask,
                                    bool (ContextMenuSlot::*isOpen)() const,
                                    void (ContextMenuPresenter::*close)());
    void observeMenuResignKey(ContextMenuSlot& slot, void (ContextMenuPresenter::*close)());
    std::optional<Screen> screenForMenu(const Panel& caller) const;
    enum class Focus { keepCaller, takeKeyboard };
    void bringMenuForward(Panel& panel, Focus focus);

    Runtime& runtime_;
    Panels& panels_;
    Screens& screens_;
    std::function<bool(const std::shared_ptr<Panel>&)> isTaskbarPanel_;
    std::function<bool()> isTrayPopupVisible_;
    std::function<void()> closeAppWindowsPopup_;
    ContextMenuSlots slots_;
};

}  // namespace qvt
