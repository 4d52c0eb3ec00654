/*
 * Places, shows and dismisses two menus that pages ask for. A show turns the page's rectangle into
 * screen coordinates, computes a frame, makes the slot's panel if there is none, replaces the
 * content, installs monitors and then brings the panel forward. Clicks outside, lost key status
 * and the menu's own rows all lead to the same close method for that menu. The taskbar's menu
 * fades, so its slot also carries a fading flag and a show counter that keep a late fade-out from
 * hiding a newer show; the tray's menu appears and goes at once.
 */
#include "panels/ContextMenuPresenter.h"

#include "panels/BackdropColors.h"
#include "panels/FlyoutGeometry.h"
#include "panels/KeyablePanel.h"
#include "panels/NonActivatingPanel.h"
#include "panels/ScreenLookup.h"
#include "panels/ViewGeometry.h"
#include "panels/menus/TaskbarContextMenuView.h"

namespace qvt {

namespace {

constexpr EventMask kMouseDowns = eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown) |
                                  eventMask(EventType::otherMouseDown);
// Key downs are added for the local monitor of the taskbar's menu alone, where Escape is handled;
// the global monitor takes mouse downs only.
constexpr EventMask kMouseDownsAndKeys = kMouseDowns | eventMask(EventType::keyDown);
constexpr TimingFunction kMenuTiming{0.2, 0, 0, 1};
constexpr double kFadeInDuration = 0.22;
constexpr double kFadeOutDuration = 0.16;
constexpr double kRise = 10;
// The taskbar's menu is drawn in the light look, whatever the system's.
constexpr ColorScheme kTaskbarMenuScheme = ColorScheme::light;
constexpr std::uint64_t kTrayMenuBehavior =
    CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
constexpr std::uint64_t kTaskbarMenuBehavior = kTrayMenuBehavior | CollectionBehavior::ignoresCycle;

// Screen y grows upwards, so moving down subtracts: a frame at y 60 moved by 10 points stands at y
// 50. The size stays as it is.
Rect movedDown(Rect frame, double points) {
    frame.origin.y -= points;
    return frame;
}

}  // namespace

// The constructor is private, which rules out make_shared. The presenter has to be owned by a
// shared_ptr, because weak_from_this yields an empty pointer otherwise and every closure made from
// it would do nothing.
std::shared_ptr<ContextMenuPresenter> ContextMenuPresenter::create(Dependencies dependencies) {
    return std::shared_ptr<ContextMenuPresenter>(new ContextMenuPresenter(std::move(dependencies)));
}

// The runtime, panels and screens are kept as references and must outlive the presenter. The three
// functions may be left empty, since each is tested before it is called.
ContextMenuPresenter::ContextMenuPresenter(Dependencies d)
    : runtime_(d.runtime),
      panels_(d.panels),
      screens_(d.screens),
      isTaskbarPanel_(std::move(d.isTaskbarPanel)),
      isTrayPopupVisible_(std::move(d.isTrayPopupVisible)),
      closeAppWindowsPopup_(std::move(d.closeAppWindowsPopup)) {}

// Reads the panel's properties, changes the ones a menu needs and writes the whole set back, so
// properties not named here keep their values.
void ContextMenuPresenter::configureMenuPanel(Panel& panel, std::uint64_t collectionBehavior, bool movable) {
    PanelProperties properties = panel.properties();
    properties.appearance = Appearance::aqua;
    // Both menus stand at the same level, above the taskbar, its popups and every flyout.
    static_assert(kTrayMenuLevel == kTaskbarContextMenuLevel);
    properties.level = kTaskbarContextMenuLevel;
    properties.opaque = false;
    properties.backgroundColor = clearColor();
    properties.hasShadow = true;
    properties.movableByWindowBackground = movable;
    properties.hidesOnDeactivate = false;
    properties.acceptsMouseMovedEvents = true;
    properties.collectionBehavior = collectionBehavior;
    properties.titleHidden = true;
    properties.titlebarAppearsTransparent = true;
    panel.setProperties(properties);
}

Result<void> ContextMenuPresenter::makeTaskbarContextMenuPanel(ContextMenuSlot& slot, Size size) {
    auto made = NonActivatingPanel::create(panels_, {{0, 0}, size}, StyleMask::nonactivatingPanel);
    if (!made) return made.error();
    configureMenuPanel((*made)->panel(), kTaskbarMenuBehavior, false);
    // The panel goes into the slot before the next two steps, because both the hosting view and
    // the resign-key observer are made from slot.panel.
    slot.panel = *made;
    slot.host = MenuHostingView::create(panels_, runtime_, slot.panel->platformPanel(), kTaskbarMenuScheme);
    observeMenuResignKey(slot, &ContextMenuPresenter::closeTaskbarContextMenu);
    return {};
}

Result<void> ContextMenuPresenter::makeTrayMenuPanel(ContextMenuSlot& slot, Size size) {
    auto made = KeyablePanel::create(panels_, {{0, 0}, size}, StyleMask::borderless);
    if (!made) return made.error();
    configureMenuPanel((*made)->panel(), kTrayMenuBehavior, false);
    slot.panel = *made;
    slot.host = MenuHostingView::create(panels_, runtime_, slot.panel->platformPanel(), ColorScheme::light);
    observeMenuResignKey(slot, &ContextMenuPresenter::closeTrayMenu);
    return {};
}

// Closes the menu through the given method when its panel stops being the key window. The observer
// is kept in the slot beside the panel, and is installed once, when the panel is made, not on each
// show.
void ContextMenuPresenter::observeMenuResignKey(ContextMenuSlot& slot,
                                                void (ContextMenuPresenter::*close)()) {
    slot.resignKeyObserver = ScopedPanelObserver(
        panels_, panels_.addResignKeyObserver(slot.panel->platformPanel(), [weak = weak_from_this(), close] {
            if (auto self = weak.lock()) ((*self).*close)();
        }));
}

// The modifier keys held at this moment go into the new view, so its first drawing already matches
// them.
std::shared_ptr<MenuContent> ContextMenuPresenter::makeTaskbarContextMenuView(
    std::vector<TaskbarContextMenuEntry> entries) {
    auto onClose = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->closeTaskbarContextMenu();
    };
    return std::make_shared<TaskbarContextMenuView>(std::move(entries), onClose,
                                                    panels_.currentModifierFlags());
}

std::shared_ptr<MenuContent> ContextMenuPresenter::makeTrayContextMenuView(
    const std::string& appName, const TrayContextMenuActions& actions, Size size) {
    // Each row runs its action first and closes the menu second.
    auto thenClose = [weak = weak_from_this()](std::function<void()> action) {
        // An empty action still closes the menu. The presenter is locked only after the action has
        // run, so an action that destroys the presenter leaves nothing to close.
        return [weak, action = std::move(action)] {
            if (action) action();
            if (auto self = weak.lock()) self->closeTrayMenu();
        };
    };
    TrayContextMenuActions wrapped{thenClose(actions.onOpen), thenClose(actions.onOpenAtLogin),
                                   thenClose(actions.onReveal), thenClose(actions.onQuit),
                                   thenClose(actions.onForceQuit)};
    return std::make_shared<TrayContextMenuView>(appName, std::move(wrapped), size);
}

// A menu over a window that still shows leaves it the keyboard; otherwise the application comes
// forward and the menu takes the keyboard when it can.
void ContextMenuPresenter::bringMenuForward(Panel& panel, Focus focus) {
    if (focus == Focus::keepCaller) {
        panel.orderFrontRegardless();
        return;
    }
    panels_.activateIgnoringOtherApps(true);
    if (panel.canBecomeKeyWindow()) {
        panel.makeKeyAndOrderFront();
    } else {
        panel.orderFrontRegardless();
    }
}

// A caller that is on no screen falls back to the main or first one. The result can still be
// empty; both show methods then use a rectangle of the menu's own size at the origin as bounds.
std::optional<Screen> ContextMenuPresenter::screenForMenu(const Panel& caller) const {
    if (auto screen = caller.screen()) return screen;
    return mainOrFirstScreen(screens_);
}

void ContextMenuPresenter::prepareTaskbarContextMenu(std::vector<TaskbarContextMenuEntry> entries) {
    if (entries.empty()) return;
    // A throwaway view, used only for its drawing: it gets no close handler and no modifier flags,
    // so what is prepared is the menu as it looks with no modifier key held. The scheme is the one
    // the real hosting view is given.
    const TaskbarContextMenuView view(std::move(entries), nullptr, 0);
    panels_.prepareDrawing(std::make_shared<const Drawing>(view.render(kTaskbarMenuScheme)));
}

// A window preview opened while the taskbar's menu shows stays beneath it: the menu the user
// asked for last is never covered.
void ContextMenuPresenter::keepTaskbarContextMenuInFront() {
    // Looked up with find, so asking before the first show does not create a slot. A menu that is
    // fading out is left alone, as it counts as closed.
    auto found = slots_.find(ContextMenuKind::taskbarContextMenu);
    if (found == slots_.end() || !found->second.panel || !found->second.isShowing()) return;
    found->second.panel->panel().orderFrontRegardless();
}

bool ContextMenuPresenter::showTaskbarContextMenu(const std::shared_ptr<WebView>& webView,
                                                  std::vector<TaskbarContextMenuEntry> entries,
                                                  const Rect& anchor) {
    if (entries.empty() || !webView) return false;
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    if (!caller) return false;

    Rect button = webViewRectToScreen(anchor, **view, *caller);
    if (isTaskbarPanel_ && isTaskbarPanel_(caller)) {
        // The menu stands on the taskbar's band, not over it: the band as a whole is the anchor's
        // height. A preview of the button gives way to its menu.
        const Rect band = caller->frame();
        // Keeps the button's horizontal extent and takes the vertical one from the band. A button
        // at x 300, 40 wide, on a band at y 0 that is 48 high gives the rectangle (300, 0, 40,
        // 48), whatever the button's own height.
        button = Rect{{button.minX(), band.minY()}, {button.width(), band.height()}};
        if (closeAppWindowsPopup_) closeAppWindowsPopup_();
    }
    // Measured here because the entries are moved into the view further down and are empty after
    // that.
    const Size size = TaskbarContextMenuView::menuSize(entries);
    auto screen = screenForMenu(*caller);
    const Rect bounds = screen ? screen->frame : Rect{{0, 0}, size};
    const Rect frame = contextMenuFrameNearAnchor(button, size, bounds);

    ContextMenuSlot& slot = slots_[ContextMenuKind::taskbarContextMenu];
    if (!slot.panel && !makeTaskbarContextMenuPanel(slot, size)) return false;
    // A menu still fading out counts as closed, so it fades in again.
    const bool wasVisible = slot.isShowing();
    slot.host->setRootView(makeTaskbarContextMenuView(std::move(entries)));
    // Makes a fade-out still under way outdated. If it began at count 3, this show raises the
    // count to 4, and its completion finds the mismatch and leaves the panel on the screen.
    ++slot.showCount;
    // Has to be cleared here, since the outdated completion returns before it would do so. It must
    // also come after wasVisible is read, or a menu caught while fading out would pass for an open
    // one and skip its fade-in.
    slot.isFadingOut = false;
    Panel& panel = slot.panel->panel();
    panel.setAlphaValue(wasVisible ? 1 : 0);
    // An open menu goes straight to its final frame. Otherwise it starts transparent and 10 points
    // low, and the animation below takes it to full opacity and the final frame.
    panel.setFrame(wasVisible ? frame : movedDown(frame, kRise), true);
    // A menu fading out counts as closed: its monitors stay quiet until it shows again.
    installContextMenuMonitors(ContextMenuKind::taskbarContextMenu, kMouseDownsAndKeys,
                               &ContextMenuSlot::isShowing, &ContextMenuPresenter::closeTaskbarContextMenu);

    bringMenuForward(panel, caller->isVisible() ? Focus::keepCaller : Focus::takeKeyboard);
    if (!wasVisible) {
        panels_.animate(kFadeInDuration, kMenuTiming, {{slot.panel->platformPanel(), 1.0, frame}}, [] {});
    }
    slot.host->startFollowingModifiers();
    return true;
}

void ContextMenuPresenter::installContextMenuMonitors(ContextMenuKind kind, EventMask localMask,
                                                      bool (ContextMenuSlot::*isOpen)() const,
                                                      void (ContextMenuPresenter::*close)()) {
    ContextMenuSlot& slot = slots_[kind];
    // Drops the monitors of an earlier show first; without this, showing an open menu again would
    // leave two sets reacting to the same click.
    slot.monitors.clear();
    auto weak = weak_from_this();
    slot.monitors.emplace_back(
        panels_, panels_.addLocalMonitor(localMask, [weak, kind, isOpen, close](const Event& event) {
            auto self = weak.lock();
            if (!self) return std::optional(event);
            // The slot is looked up by kind on each event, so the handler judges the menu's
            // present state and not the one it had when installed.
            const ContextMenuSlot& menu = self->slots_[kind];
            if (!(menu.*isOpen)()) return std::optional(event);
            // Escape is swallowed by returning no event. The tray's menu installs its monitor
            // without key downs, so this branch serves the taskbar's menu only.
            if (event.type == EventType::keyDown && event.keyCode == kEscapeKeyCode) {
                ((*self).*close)();
                return std::optional<Event>();
            }
            // Events aimed at the menu's own panel leave it open. Others close it and are still
            // passed on, so the click reaches its target. With key downs in the mask, a key typed
            // into another window closes the menu as well.
            if (event.window.lock() != menu.panel->platformPanel()) ((*self).*close)();
            return std::optional(event);
        }));
    slot.monitors.emplace_back(
        panels_, panels_.addGlobalMonitor(kMouseDowns, [weak, kind, isOpen, close](const Event&) {
            auto self = weak.lock();
            if (!self) return;
            const ContextMenuSlot& menu = self->slots_[kind];
            // Events from other applications are judged by the pointer's position on the screen,
            // not by their window.
            if (!(menu.*isOpen)() || menu.panel->panel().frame().contains(self->panels_.mouseLocation()))
                return;
            // The close waits for a later turn of the main queue, and the presenter is locked
            // again there because it may be gone by then.
            self->runtime_.mainQueue().async([weak, close] {
                if (auto again = weak.lock()) ((*again).*close)();
            });
        }));
}

void ContextMenuPresenter::closeTaskbarContextMenu() {
    ContextMenuSlot& slot = slots_[ContextMenuKind::taskbarContextMenu];
    // Comes before the visibility test, so monitors are removed even when the menu is not showing.
    // The test below makes a second close during the fade harmless, for example when a click and
    // the loss of key status both ask for it.
    slot.monitors.clear();
    if (!slot.isShowing()) return;
    slot.isFadingOut = true;
    if (slot.host) slot.host->stopFollowingModifiers();
    Panel& panel = slot.panel->panel();
    const std::uint64_t show = slot.showCount;
    auto completion = [weak = weak_from_this(), show] {
        auto self = weak.lock();
        if (!self) return;
        ContextMenuSlot& menu = self->slots_[ContextMenuKind::taskbarContextMenu];
        // A show since this fade began owns the panel now.
        if (menu.showCount != show || !menu.panel) return;
        // The panel is ordered out before its opacity returns to 1; the other way round, the faded
        // menu could flash up at full strength.
        menu.isFadingOut = false;
        menu.panel->panel().orderOut();
        menu.panel->panel().setAlphaValue(1);
    };
    // The panel sinks by the same 10 points it rose by. The completion is passed on to the main
    // queue, where the slots may be touched.
    panels_.animate(kFadeOutDuration, kMenuTiming,
                    {{slot.panel->platformPanel(), 0.0, movedDown(panel.frame(), kRise)}},
                    [queue = &runtime_.mainQueue(), completion] { queue->async(completion); });
}

bool ContextMenuPresenter::showTrayContextMenu(const std::shared_ptr<WebView>& webView,
                                               TrayMenuRequest request) {
    if (!webView) return false;
    auto view = panels_.viewForWebView(webView);
    auto caller = view ? (*view)->window() : nullptr;
    if (!caller) return false;

    const Rect anchor = webViewRectToScreen(request.anchor, **view, *caller);
    auto screen = screenForMenu(*caller);
    const Rect bounds = screen ? screen->frame : Rect{{0, 0}, request.size};
    const Rect frame = popupFrameNearAnchor(anchor, request.size, bounds);

    ContextMenuSlot& slot = slots_[ContextMenuKind::trayMenu];
    if (!slot.panel && !makeTrayMenuPanel(slot, request.size)) return false;
    Panel& panel = slot.panel->panel();
    panel.setFrame(frame, true);
    // The content is rebuilt on each show, even when the panel is reused, so the rows run the
    // actions of this request and not those of an earlier one.
    slot.host->setRootView(makeTrayContextMenuView(request.appName, request.actions, request.size));
    // Plain visibility is enough here, as this menu has no fade during which it would be visible
    // but closed.
    installContextMenuMonitors(ContextMenuKind::trayMenu, kMouseDowns, &ContextMenuSlot::isVisible,
                               &ContextMenuPresenter::closeTrayMenu);

    bringMenuForward(panel, isTrayPopupVisible_ && isTrayPopupVisible_() ? Focus::keepCaller
                                                                          : Focus::takeKeyboard);
    return true;
}

// Works in any state: a slot without a panel only has its monitors cleared, and closing twice
// changes nothing more. That matters because a row, a click and the loss of key status can each
// call it.
void ContextMenuPresenter::closeTrayMenu() {
    ContextMenuSlot& slot = slots_[ContextMenuKind::trayMenu];
    if (slot.panel) slot.panel->panel().orderOut();
    slot.monitors.clear();
}

}  // namespace qvt
