/*
 * Makes the GTK host's panels and views, and takes GDK's events ahead of GTK. An event on a
 * panel's window is translated, offered to the local monitors, then given to GTK and last to the
 * panel's observer. Presses and moves elsewhere arrive through raw button reports and a pointer
 * poll, and go to the global monitors alone. Panels are held weakly under their widget, so whoever
 * asked for one owns it, and its destructor takes it out of the tables here. Animations run inside
 * each panel, while a delayed task on the main queue sets their final values.
 */
#include "platform/linux/GtkPanels.h"

#include <algorithm>
#include <utility>

#include "platform/linux/CairoDrawing.h"
#include "platform/linux/DescriptorHeadroom.h"
#include "platform/linux/GdkCoordinates.h"
#include "platform/linux/GdkScreens.h"
#include "platform/linux/GtkOpenPanel.h"
#include "platform/linux/GtkPanel.h"
#include "platform/linux/GtkViewNode.h"
#include "platform/linux/PixbufImage.h"

namespace qvt::host {

namespace {

// The private graphics classes of the platform do not exist on this machine.
class NoRuntimeClasses final : public RuntimeClasses {
public:
    // Each question is answered with no and each request with null, so a caller has to cope
    // without these classes.
    bool classExists(std::string_view) const override { return false; }
    bool isLayerClass(std::string_view) const override { return false; }
    bool classRespondsTo(std::string_view, std::string_view) const override { return false; }
    std::shared_ptr<RuntimeObject> sendClassMessage(std::string_view, std::string_view,
                                                    std::string_view) override {
        return nullptr;
    }
    std::shared_ptr<RuntimeObject> makeInstance(std::string_view) override { return nullptr; }
};

// Motion is a move whether or not a button is held, and buttons other than 1 and 3 count as
// "other". GDK reports a double click as an extra event beside the two plain presses; that extra
// falls to the default, so two presses are seen and not three.
std::optional<EventType> eventTypeOf(const GdkEvent* event) {
    switch (event->type) {
        case GDK_MOTION_NOTIFY: return EventType::mouseMoved;
        case GDK_BUTTON_PRESS:
            switch (event->button.button) {
                case 1: return EventType::leftMouseDown;
                case 3: return EventType::rightMouseDown;
                default: return EventType::otherMouseDown;
            }
        case GDK_BUTTON_RELEASE:
            switch (event->button.button) {
                case 1: return EventType::leftMouseUp;
                case 3: return EventType::rightMouseUp;
                default: return EventType::otherMouseUp;
            }
        case GDK_ENTER_NOTIFY: return EventType::mouseEntered;
        case GDK_LEAVE_NOTIFY: return EventType::mouseExited;
        case GDK_KEY_PRESS: return EventType::keyDown;
        case GDK_KEY_RELEASE: return EventType::keyUp;
        case GDK_SCROLL: return EventType::scrollWheel;
        default: return std::nullopt;
    }
}

// GDK's modifier state as the platform's flag bits; Alt stands for Option and Super for Command.
std::uint64_t modifierFlagsOf(guint state) {
    std::uint64_t flags = 0;
    if (state & GDK_SHIFT_MASK) flags |= ModifierFlag::shift;
    if (state & GDK_CONTROL_MASK) flags |= ModifierFlag::control;
    if (state & GDK_MOD1_MASK) flags |= ModifierFlag::option;
    // Super may show as its own bit, as Meta or as the raw Mod4 bit, depending on the keyboard
    // map; any of them sets the one flag.
    if (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) flags |= ModifierFlag::command;
    return flags;
}

}  // namespace

GtkPanels::GtkPanels(GdkScreens& screens, Runtime& runtime, WebViewWidget webViewWidget)
    : screens_(screens), runtime_(runtime), webViewWidget_(std::move(webViewWidget)) {
    // GDK has one event handler for the whole process, so this replaces GTK's own. From here on
    // GTK sees only what `dispatch` passes to it, and the plain `this` must be withdrawn in the
    // destructor.
    gdk_event_handler_set(&GtkPanels::handleGdkEvent, this, nullptr);
}

GtkPanels::~GtkPanels() {
    // The idle source holds a plain `this`, so it must not outlive the object.
    if (prepareSource_) g_source_remove(prepareSource_);
    // GTK's own dispatch takes over again, as it was before the adapter came.
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
    // Panels belong to their callers and may live on; without an owner pointer they no longer call
    // back into this object, not even from their destructors.
    for (auto& [widget, weak] : panels_) {
        if (auto panel = weak.lock()) panel->detachFromOwner();
    }
}

void GtkPanels::prepareDrawing(std::shared_ptr<const Drawing> drawing) {
    if (!drawing) return;
    // Only the newest count when the loop stays busy for long.
    constexpr std::size_t kWaitingAtMost = 32;
    // With 32 waiting, the 33rd pushes out the one that has waited longest.
    if (drawingsToPrepare_.size() >= kWaitingAtMost) drawingsToPrepare_.erase(drawingsToPrepare_.begin());
    drawingsToPrepare_.push_back(std::move(drawing));
    // One source serves the whole queue; a nonzero id means it is still installed and will come to
    // this drawing too.
    if (!prepareSource_) {
        prepareSource_ = g_idle_add_full(G_PRIORITY_LOW, &GtkPanels::prepareWhenIdle, this, nullptr);
    }
}

// One drawing each time the loop is idle, so that nothing else waits long for them all.
gboolean GtkPanels::prepareWhenIdle(gpointer data) {
    auto* self = static_cast<GtkPanels*>(data);
    if (self->drawingsToPrepare_.empty()) {
        // The source ends on the run that finds the queue empty, so three drawings take four runs.
        // Clearing the id lets the next drawing install a new source and keeps the destructor from
        // removing one that is gone.
        self->prepareSource_ = 0;
        return G_SOURCE_REMOVE;
    }
    auto drawing = std::move(self->drawingsToPrepare_.front());
    self->drawingsToPrepare_.erase(self->drawingsToPrepare_.begin());
    // A target of the panels' kind, at their scale: the root window's kind of surface.
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(self->display()));
    cairo_surface_t* surface = gdk_window_create_similar_surface(root, CAIRO_CONTENT_COLOR_ALPHA, 1, 1);
    cairo_t* cr = cairo_create(surface);
    host::prepareDrawing(cr, *drawing);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return G_SOURCE_CONTINUE;
}

GdkDisplay* GtkPanels::display() const {
    return screens_.display();
}

// Derived from the panels alone: the application is active while one of them is key. A panel kept
// drawn while out does not count.
bool GtkPanels::isActive() const {
    for (const auto& [widget, weak] : panels_) {
        if (auto panel = weak.lock(); panel && panel->isKeyWindow()) return true;
    }
    return false;
}

// An X11 application cannot take the focus for itself; the panel it then makes key asks for it.
void GtkPanels::activateIgnoringOtherApps(bool) {}

std::shared_ptr<Panel> GtkPanels::keyWindow() const {
    for (const auto& [widget, weak] : panels_) {
        if (auto panel = weak.lock(); panel && panel->isKeyWindow()) return panel;
    }
    return nullptr;
}

Result<std::shared_ptr<Panel>> GtkPanels::makePanel(const PanelSpec& spec) {
    if (!display()) return makeError("window_unavailable", "No display to make a window on");
    // A web view that runs out of descriptors while its page loads ends the whole process, so a
    // panel is not begun without room for it.
    if (!DescriptorHeadroom::isAvailable(DescriptorHeadroom::kPanel)) {
        return makeError("window_unavailable", "Too many open files to make a window");
    }
    auto panel = std::make_shared<GtkPanel>(*this, spec, nextWindowNumber_++);
    // The widget is the key because `panelForWindow` gets from a GDK window to its widget. The
    // entry goes in `panelDestroyed`, before the widget is destroyed, so a later widget at the
    // same address cannot meet a stale entry.
    panels_[panel->widget()] = panel;
    return std::shared_ptr<Panel>(panel);
}

std::shared_ptr<View> GtkPanels::makeView(const Rect& frame, std::shared_ptr<RuntimeObject> backingLayer) {
    return std::make_shared<GtkViewNode>(frame, std::move(backingLayer), std::nullopt);
}

std::shared_ptr<View> GtkPanels::makeVisualEffectView(const Rect& frame, const VisualEffect& effect) {
    return std::make_shared<GtkViewNode>(frame, nullptr, effect);
}

Result<std::shared_ptr<View>> GtkPanels::viewForWebView(const std::shared_ptr<WebView>& webView) {
    if (!webView) return makeError("unsupported_web_view", "No web view given");
    // An unset widget function and one that returns null end in the same error. The lambda
    // captures by reference, so it may only run during this call.
    return webViewViews_.viewFor(*webView, [&]() -> Result<std::shared_ptr<View>> {
        GtkWidget* widget = webViewWidget_ ? webViewWidget_(*webView) : nullptr;
        if (!widget) return makeError("unsupported_web_view", "This web view cannot be shown in a panel");
        return std::shared_ptr<View>(std::make_shared<GtkViewNode>(webView, widget));
    });
}

Result<std::shared_ptr<const LayerImage>> GtkPanels::loadImage(const std::string& path) {
    return PixbufImage::load(path);
}

// Without a display, seat or pointer the result is a default point, which a caller cannot tell
// from a pointer really standing there.
Point GtkPanels::mouseLocation() const {
    GdkDisplay* d = display();
    if (!d) return {};
    GdkSeat* seat = gdk_display_get_default_seat(d);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return {};
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return GdkCoordinates::pointToGlobal(d, x, y);
}

EventMonitorToken GtkPanels::addLocalMonitor(EventMask mask, LocalEventHandler handler) {
    // Monitors and resign-key observers draw their ids from the same counter, so no two tokens
    // given out here share a number.
    EventMonitorToken token{nextId_++};
    monitors_[token.id] = Monitor{true, mask, std::move(handler), nullptr};
    return token;
}

EventMonitorToken GtkPanels::addGlobalMonitor(EventMask mask, GlobalEventHandler handler) {
    EventMonitorToken token{nextId_++};
    monitors_[token.id] = Monitor{false, mask, nullptr, std::move(handler)};
    // The display is asked for presses elsewhere once someone wants to hear of them.
    if (!rawButtons_ && display()) {
        rawButtons_ =
            std::make_unique<XInputRawButtons>(display(), [this](EventType type) { pressedElsewhere(type); });
    }
    followMotionAsMonitorsAsk();
    return token;
}

void GtkPanels::removeMonitor(EventMonitorToken token) {
    monitors_.erase(token.id);
    followMotionAsMonitorsAsk();
}

// Must run after each change to the monitors, since it decides from the table as it stands. Local
// monitors do not count: their moves come through `dispatch`.
void GtkPanels::followMotionAsMonitorsAsk() {
    if (!rawButtons_) return;
    bool wanted = false;
    for (const auto& [id, monitor] : monitors_) {
        wanted = wanted || (!monitor.isLocal && (monitor.mask & eventMask(EventType::mouseMoved)));
    }
    rawButtons_->setReportsMotion(wanted);
    if (!wanted) {
        motionPoll_.reset();
    } else if (!motionPoll_) {
        // The starting place is noted first, so the first poll reports a move only if the pointer
        // has moved since.
        lastPolledLocation_ = mouseLocation();
        motionPoll_ =
            runtime_.scheduleRepeating(runtime_.mainQueue(), 1.0 / 30.0, 0.005, [this] { pollPointer(); });
    }
}

void GtkPanels::pollPointer() {
    const Point location = mouseLocation();
    if (location.x == lastPolledLocation_.x && location.y == lastPolledLocation_.y) return;
    // Noted even when the pointer is over an own panel and `pressedElsewhere` drops the move, so
    // each poll compares with the one just before it.
    lastPolledLocation_ = location;
    pressedElsewhere(EventType::mouseMoved);
}

bool GtkPanels::isOverOwnPanel(Point global) const {
    for (const auto& [widget, weak] : panels_) {
        auto panel = weak.lock();
        // A hidden or kept-out panel, or one that ignores the mouse, takes no input, so a press
        // within its frame still counts as elsewhere.
        if (panel && panel->isVisible() && !panel->ignoresMouseEvents() && panel->frame().contains(global))
            return true;
    }
    return false;
}

// A press or move over one of this application's panels reaches it as its own event (and the
// local monitors); only the others are global.
void GtkPanels::pressedElsewhere(EventType type) {
    // The report carries only a type; the place is read when it is handled.
    Point global = mouseLocation();
    if (isOverOwnPanel(global)) return;
    Event event;
    event.type = type;
    // No window is set on a global event, so this field holds global coordinates instead of an
    // offset into a panel.
    event.locationInWindow = global;
    event.timestamp = runtime_.monotonicNow();
    currentEvent_ = event;
    // A handler may add or remove monitors, which would upset a walk over the table. So the ids
    // are gathered first and each is looked up again: a monitor removed by an earlier handler is
    // skipped, and one added meanwhile waits for the next event.
    std::vector<std::uint64_t> ids;
    for (auto& [id, monitor] : monitors_) {
        if (!monitor.isLocal && (monitor.mask & eventMask(type))) ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = monitors_.find(id);
        if (it == monitors_.end()) continue;
        // Copied, because a handler that removes its own monitor would otherwise destroy the
        // function while it runs.
        auto handler = it->second.global;
        if (handler) handler(event);
    }
}

ObserverToken GtkPanels::addResignKeyObserver(const std::shared_ptr<Panel>& panel, Task onResign) {
    ObserverToken token{nextId_++};
    // The panel is known by address only and is not kept alive. A panel of another kind is stored
    // as null, which matches no panel, so its observer never runs.
    resignObservers_[token.id] = {dynamic_cast<const GtkPanel*>(panel.get()),
                                  std::make_shared<Task>(std::move(onResign))};
    return token;
}

void GtkPanels::panelResignedKey(const GtkPanel& panel) {
    // Gathered first and looked up again, as for monitors, since an observer may add or remove
    // others.
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : resignObservers_) {
        if (entry.first == &panel) ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = resignObservers_.find(id);
        if (it == resignObservers_.end()) continue;
        // Held while it runs, since an observer may remove itself.
        auto observer = it->second.second;
        (*observer)();
    }
}

// Called from the panel's destructor, when its weak pointer can no longer be locked; only its
// address and its widget are used. Dropping the observers here keeps a later panel at the same
// address from inheriting them.
void GtkPanels::panelDestroyed(const GtkPanel& panel) {
    std::erase_if(resignObservers_, [&](const auto& entry) { return entry.second.first == &panel; });
    panels_.erase(panel.widget());
}

void GtkPanels::animate(double duration, TimingFunction timing, std::vector<PanelAnimation> changes,
                        Task completion) {
    std::vector<std::pair<std::weak_ptr<GtkPanel>, std::uint64_t>> running;
    for (auto& change : changes) {
        if (auto panel = std::dynamic_pointer_cast<GtkPanel>(change.panel)) {
            // The id ties the delayed finish to this very animation. If a second one starts on the
            // panel before the first has run its time, the first finish finds another id and
            // changes nothing.
            running.emplace_back(panel, panel->startAnimation(change, duration, timing));
        } else if (change.panel) {
            // A panel of another kind has no animation here and takes its final values at once.
            if (change.alpha) change.panel->setAlphaValue(*change.alpha);
            if (change.frame) change.panel->setFrame(*change.frame, true);
        }
    }
    // Tasks that have run are cleared when the next animation starts, so the list does not grow
    // with each one.
    std::erase_if(animations_, [](const ScopedTask& task) { return !task.isPending(); });
    animations_.emplace_back(
        runtime_.mainQueue().asyncAfter(duration, [running = std::move(running), completion = std::move(completion)] {
            // The final values are set here even for a hidden panel, whose frame clock may not
            // have ticked. Panels destroyed meanwhile are skipped, and the completion runs after
            // the others have their final values.
            for (const auto& [weak, id] : running) {
                if (auto panel = weak.lock()) panel->finishAnimation(id);
            }
            if (completion) completion();
        }));
}

RuntimeClasses& GtkPanels::runtimeClasses() {
    static NoRuntimeClasses none;
    return none;
}

// Reads the keyboard as it is now, whereas `translate` takes the modifiers recorded in the event.
std::uint64_t GtkPanels::currentModifierFlags() const {
    GdkKeymap* keymap = gdk_keymap_get_for_display(display());
    return keymap ? modifierFlagsOf(gdk_keymap_get_modifier_state(keymap)) : 0;
}

void GtkPanels::handleGdkEvent(GdkEvent* event, gpointer self) {
    static_cast<GtkPanels*>(self)->dispatch(event);
}

std::shared_ptr<GtkPanel> GtkPanels::panelForWindow(GdkWindow* window) const {
    if (!window) return nullptr;
    // An event may name a window inside the panel, such as a child widget's. GTK keeps the owning
    // widget as a GDK window's user data, so the toplevel's leads to the table's key. Other
    // toplevels, such as a file dialog, are not in the table and give null.
    GdkWindow* toplevel = gdk_window_get_toplevel(window);
    gpointer widget = nullptr;
    gdk_window_get_user_data(toplevel, &widget);
    auto it = panels_.find(static_cast<GtkWidget*>(widget));
    return it == panels_.end() ? nullptr : it->second.lock();
}

std::optional<Event> GtkPanels::translate(GdkEvent* event, const std::shared_ptr<GtkPanel>& panel) const {
    auto type = eventTypeOf(event);
    // An event without a translation skips monitors and observer, but `dispatch` still hands it to
    // GTK.
    if (!type) return std::nullopt;
    if (event->type == GDK_ENTER_NOTIFY || event->type == GDK_LEAVE_NOTIFY) {
        // Only crossings of the panel's own edge count; moving between its inner parts does not.
        if (event->crossing.window != gtk_widget_get_window(panel->widget()) ||
            event->crossing.detail == GDK_NOTIFY_INFERIOR) {
            return std::nullopt;
        }
    }
    Event out;
    out.type = *type;
    out.window = panel;
    // GDK counts milliseconds and the event seconds: 1500 becomes 1.5. `performWindowDrag`
    // multiplies by 1000 to get the server's time back.
    out.timestamp = gdk_event_get_time(event) / 1000.0;
    double rootX = 0, rootY = 0;
    if (gdk_event_get_root_coords(event, &rootX, &rootY)) {
        Point global = GdkCoordinates::pointToGlobal(display(), rootX, rootY);
        // An offset from the frame's minimum corner: a global point (250, 140) over a frame
        // starting at (200, 100) gives (50, 40). Key events carry no root coordinates and keep the
        // default location.
        out.locationInWindow = {global.x - panel->frame().minX(), global.y - panel->frame().minY()};
    }
    if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        // Escape is recognised by its symbol, whatever physical key produces it; other keys keep
        // the hardware code GDK reports.
        out.keyCode = event->key.keyval == GDK_KEY_Escape ? kEscapeKeyCode : event->key.hardware_keycode;
    }
    GdkModifierType state;
    if (gdk_event_get_state(event, &state)) out.modifierFlags = modifierFlagsOf(state);
    return out;
}

void GtkPanels::dispatch(GdkEvent* event) {
    auto panel = panelForWindow(event->any.window);
    std::optional<Event> translated = panel ? translate(event, panel) : std::nullopt;
    if (translated) {
        // Set before the monitors run, so that it already names this event while they handle it.
        currentEvent_ = translated;
        std::vector<std::uint64_t> ids;
        for (auto& [id, monitor] : monitors_) {
            if (monitor.isLocal && (monitor.mask & eventMask(translated->type))) ids.push_back(id);
        }
        for (auto id : ids) {
            auto it = monitors_.find(id);
            if (it == monitors_.end()) continue;
            auto handler = it->second.local;
            auto passed = handler(*translated);
            // A local monitor that returns nothing swallows the event: later monitors, GTK and the
            // panel's observer do not get it.
            if (!passed) return;
            // A changed event goes on to the next monitors and the observer; GTK still receives
            // the original.
            translated = passed;
        }
    }
    // Reached by events of windows that are not panels as well, and by exposes and the like;
    // without it GTK would neither draw nor react.
    gtk_main_do_event(event);
    // The observer runs after GTK's widgets have handled the event. The local `panel` keeps the
    // panel alive until then, even if that handling let go of it elsewhere.
    if (translated) panel->notifyObserver(*translated);
}

void GtkPanels::beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) {
    beginGtkOpenPanel(spec, std::move(completion));
}

}  // namespace qvt::host
