// GtkPanels: the Panels port on GTK 3 and GDK under X11: panels as undecorated toplevel windows
// (GtkPanel), views as GTK widgets (GtkViewNode), pictures through GdkPixbuf, the pointer from the
// default seat, and pointer and key events of this application's windows.
//
//   host::GdkScreens screens(gdk_display_get_default());
//   host::GtkPanels panels(screens, runtime);      // after gtk_init, on the main thread
//
// Events: the adapter sees every GDK event before GTK dispatches it. An event for one of its panels
// goes to the local monitors first (which may swallow it), then to GTK, then to the panel's event
// observer, which is the platform's order. X11 tells an application nothing of input that goes to
// other applications, so global monitors learn of pointer presses and movement elsewhere through
// XInput 2 raw events (XInputRawButtons): a press or move while the pointer is over none of this
// application's visible panels goes to the global monitors, with the pointer's global location
// (movement only while a global monitor asks for it); other event types never reach them here.
// Pointer warps and synthetic input make no raw movement, so while movement is asked for the
// pointer's position is also read 30 times a second and a change counts as a move.
// Key status follows GTK's "is-active"; the application counts as active while one of its panels
// is. Animations take their final values at once and complete after their duration on the main
// queue. There are no private graphics classes: every run-time class lookup fails.
// Drawings handed over to be made ahead are made while the main loop is idle, one at a time, on a
// stand-in surface of the root window's kind (CairoDrawing.h's prepareDrawing).
// A web view is shown through the widget that `WebViewWidget` finds for it (the web engine
// adapter's own widget); one it finds none for cannot be shown.
//
// Thread affinity: the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Panels.h"
#include "platform/Runtime.h"
#include "platform/WebViewViews.h"
#include "platform/linux/XInputRawButtons.h"

namespace qvt::host {

class GdkScreens;
class GtkPanel;

class GtkPanels final : public Panels {
public:
    // The GTK widget that shows a web view, or nullptr.
    using WebViewWidget = std::function<GtkWidget*(const WebView&)>;

    GtkPanels(GdkScreens& screens, Runtime& runtime, WebViewWidget webViewWidget);
    ~GtkPanels() override;
    GtkPanels(const GtkPanels&) = delete;
    GtkPanels& operator=(const GtkPanels&) = delete;

    bool isActive() const override;
    void activateIgnoringOtherApps(bool ignoringOtherApps) override;
    std::shared_ptr<Panel> keyWindow() const override;
    void setApplicationAppearance(Appearance appearance) override { appearance_ = appearance; }
    Result<std::shared_ptr<Panel>> makePanel(const PanelSpec& spec) override;
    std::shared_ptr<View> makeView(const Rect& frame,
                                   std::shared_ptr<RuntimeObject> backingLayer = nullptr) override;
    std::shared_ptr<View> makeVisualEffectView(const Rect& frame, const VisualEffect& effect) override;
    Result<std::shared_ptr<View>> viewForWebView(const std::shared_ptr<WebView>& webView) override;
    Result<std::shared_ptr<const LayerImage>> loadImage(const std::string& path) override;
    // Made when the main loop is idle, one drawing at a time.
    void prepareDrawing(std::shared_ptr<const Drawing> drawing) override;
    Point mouseLocation() const override;
    std::optional<Event> currentEvent() const override { return currentEvent_; }
    std::uint64_t currentModifierFlags() const override;
    EventMonitorToken addLocalMonitor(EventMask mask, LocalEventHandler handler) override;
    EventMonitorToken addGlobalMonitor(EventMask mask, GlobalEventHandler handler) override;
    void removeMonitor(EventMonitorToken token) override;
    ObserverToken addResignKeyObserver(const std::shared_ptr<Panel>& panel, Task onResign) override;
    void removeObserver(ObserverToken token) override { resignObservers_.erase(token.id); }
    void animate(double duration, TimingFunction timing, std::vector<PanelAnimation> changes,
                 Task completion) override;
    RuntimeClasses& runtimeClasses() override;
    void beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) override;

    // ---- for GtkPanel ----
    GdkScreens& screens() const { return screens_; }
    GdkDisplay* display() const;
    void panelResignedKey(const GtkPanel& panel);
    void panelDestroyed(const GtkPanel& panel);

private:
    struct Monitor {
        bool isLocal;
        EventMask mask;
        LocalEventHandler local;
        GlobalEventHandler global;
    };
    static void handleGdkEvent(GdkEvent* event, gpointer self);
    static gboolean prepareWhenIdle(gpointer self);
    void dispatch(GdkEvent* event);
    std::shared_ptr<GtkPanel> panelForWindow(GdkWindow* window) const;
    std::optional<Event> translate(GdkEvent* event, const std::shared_ptr<GtkPanel>& panel) const;
    void pressedElsewhere(EventType type);
    void followMotionAsMonitorsAsk();
    void pollPointer();
    bool isOverOwnPanel(Point global) const;

    GdkScreens& screens_;
    Runtime& runtime_;
    WebViewWidget webViewWidget_;
    std::optional<Appearance> appearance_;
    std::map<GtkWidget*, std::weak_ptr<GtkPanel>> panels_;
    std::map<std::uint64_t, Monitor> monitors_;
    std::optional<Event> currentEvent_;
    std::unique_ptr<XInputRawButtons> rawButtons_;
    std::unique_ptr<RepeatingTimer> motionPoll_;
    Point lastPolledLocation_;
    std::map<std::uint64_t, std::pair<const GtkPanel*, std::shared_ptr<Task>>> resignObservers_;
    WebViewViews webViewViews_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextWindowNumber_ = 1;
    // Pending animation completions; dropped (not run) when the adapter goes.
    std::vector<ScopedTask> animations_;
    std::vector<std::shared_ptr<const Drawing>> drawingsToPrepare_;
    guint prepareSource_ = 0;
};

}  // namespace qvt::host
