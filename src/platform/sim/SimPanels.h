// SimPanels: the simulated Mac's window server and application object: panels in their stacking
// order, the key window, application activation, the pointer, event routing to monitors and
// panels, resign-key notifications, animations in virtual time, and the run-time class registry.
//
//   mac.panels.setMouseLocation({700, 1});
//   mac.panels.postMouseEvent(EventType::leftMouseDown, {700, 20});  // reaches our panel or another app
//   mac.runtime.advance(0.22);                                      // animations complete
//
// Event routing: a mouse event at a point goes to the front-most visible panel of this
// application that contains the point and does not ignore the mouse (higher level first, then the
// most recently ordered front); local monitors see it first and may swallow it, then the panel
// handles it. Otherwise the event belongs to another application: global monitors see it, and a
// mouse-down there deactivates this application. A key event goes to the key window while the
// application is active, otherwise to another application.
//
// Key rules: only a panel that can become key becomes key (makeKeyAndOrderFront, or a click into
// it); a click into a panel without the non-activating style also activates the application.
// The key window stops being key when it is ordered out, when another panel becomes key, or when
// the application is deactivated; each time its resign-key observers run on the main queue.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Panels.h"
#include "platform/WebViewViews.h"
#include "platform/sim/SimRuntimeClasses.h"

namespace qvt {
class FileSystem;
}  // namespace qvt

namespace qvt::sim {

class SimPanel;
class SimRuntime;
class SimScreens;

class SimPanels final : public Panels {
public:
    // Pictures are read from `files`, the simulated disk.
    SimPanels(SimRuntime& runtime, SimScreens& screens, const FileSystem& files);
    ~SimPanels() override;
    SimPanels(const SimPanels&) = delete;
    SimPanels& operator=(const SimPanels&) = delete;

    bool isActive() const override { return active_; }
    void activateIgnoringOtherApps(bool ignoringOtherApps) override;
    std::shared_ptr<Panel> keyWindow() const override;
    void setApplicationAppearance(Appearance appearance) override { appearance_ = appearance; }
    Result<std::shared_ptr<Panel>> makePanel(const PanelSpec& spec) override;
    std::shared_ptr<View> makeView(const Rect& frame,
                                   std::shared_ptr<RuntimeObject> backingLayer = nullptr) override;
    std::shared_ptr<View> makeVisualEffectView(const Rect& frame, const VisualEffect& effect) override;
    Result<std::shared_ptr<View>> viewForWebView(const std::shared_ptr<WebView>& webView) override;
    Result<std::shared_ptr<const LayerImage>> loadImage(const std::string& path) override;
    void prepareDrawing(std::shared_ptr<const Drawing> drawing) override {
        preparedDrawings_.push_back(std::move(drawing));
    }
    Point mouseLocation() const override { return mouse_; }
    std::optional<Event> currentEvent() const override { return currentEvent_; }
    std::uint64_t currentModifierFlags() const override { return modifierFlags_; }
    EventMonitorToken addLocalMonitor(EventMask mask, LocalEventHandler handler) override;
    EventMonitorToken addGlobalMonitor(EventMask mask, GlobalEventHandler handler) override;
    void removeMonitor(EventMonitorToken token) override { monitors_.erase(token.id); }
    ObserverToken addResignKeyObserver(const std::shared_ptr<Panel>& panel, Task onResign) override;
    void removeObserver(ObserverToken token) override { resignObservers_.erase(token.id); }
    void animate(double duration, TimingFunction timing, std::vector<PanelAnimation> changes,
                 Task completion) override;
    RuntimeClasses& runtimeClasses() override { return classes_; }
    void beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) override;

    // ---- test controls ----
    void setMouseLocation(Point location) { mouse_ = location; }
    // The modifier keys held down from now on (ModifierFlag bits).
    void setModifierFlags(std::uint64_t flags) { modifierFlags_ = flags; }
    // Every posted or sent event becomes the current event; a test may also set or clear it.
    void setCurrentEvent(std::optional<Event> event) { currentEvent_ = std::move(event); }
    // Moves the pointer there and sends a mouse event, routed as described above.
    void postMouseEvent(EventType type, Point globalLocation);
    // Sends a key event to the key window, or to another application.
    void postKeyEvent(EventType type, std::uint16_t keyCode, std::uint64_t modifierFlags = 0);
    // Sends an event straight to one panel (pointer entering or leaving it), monitors first.
    void sendEvent(const std::shared_ptr<Panel>& panel, EventType type, Point locationInWindow);
    // Another application comes to the front: this one is no longer active and its key window
    // resigns.
    void activateOtherApplication();
    // Every live panel, in the order made.
    std::vector<std::shared_ptr<SimPanel>> allPanels() const;
    // The visible panels from back to front.
    std::vector<std::shared_ptr<SimPanel>> visiblePanels() const;
    std::size_t localMonitorCount() const;
    std::size_t globalMonitorCount() const;
    std::size_t resignObserverCount() const { return resignObservers_.size(); }
    std::optional<Appearance> applicationAppearance() const { return appearance_; }
    struct AnimatedChange {
        std::weak_ptr<Panel> panel;
        std::optional<double> alpha;
        std::optional<Rect> frame;
        // The panel's setter counts when the animation began.
        std::uint64_t alphaSetCount = 0;
        std::uint64_t frameSetCount = 0;
    };
    struct AnimationRecord {
        double duration;
        TimingFunction timing;
        std::vector<AnimatedChange> changes;
        bool completed = false;
    };
    const std::vector<AnimationRecord>& animations() const { return animations_; }
    SimRuntimeClasses& classes() { return classes_; }
    int activationCount() const { return activationCount_; }

    // The open panels shown so far, in order.
    const std::vector<OpenPanelSpec>& openPanels() const { return openPanelSpecs_; }
    // The drawings handed over to be made ahead, in order.
    const std::vector<std::shared_ptr<const Drawing>>& preparedDrawings() const { return preparedDrawings_; }
    bool isOpenPanelWaiting() const { return static_cast<bool>(waitingOpenPanel_); }
    // The user's answer to the open panel on screen: a chosen path, or nothing to cancel. The
    // completion runs on the main queue; false when no open panel waits.
    bool answerOpenPanel(std::optional<std::string> chosenPath);
    // Answers every later open panel this way as soon as it is shown (a scenario's choice);
    // nothing makes panels wait for `answerOpenPanel` again.
    void setOpenPanelAnswer(std::optional<std::optional<std::string>> answer) {
        openPanelAnswer_ = std::move(answer);
    }

    // ---- for SimPanel ----
    void panelOrderedFront(SimPanel& panel);
    void panelOrderedOut(SimPanel& panel);
    void panelWantsKey(SimPanel& panel);
    void panelDestroyed(SimPanel& panel);
    bool isKey(const SimPanel& panel) const { return key_ == &panel; }
    SimScreens& screens() { return screens_; }

private:
    struct Monitor {
        bool isLocal;
        EventMask mask;
        LocalEventHandler local;
        GlobalEventHandler global;
    };
    std::shared_ptr<SimPanel> panelAt(Point global) const;
    void deliver(const std::shared_ptr<SimPanel>& panel, Event event);
    void deliverGlobally(const Event& event);
    void setKey(SimPanel* panel);
    void postResign(SimPanel& panel);

    SimRuntime& runtime_;
    SimScreens& screens_;
    const FileSystem& files_;
    SimRuntimeClasses classes_;
    std::vector<std::weak_ptr<SimPanel>> panels_;  // in the order made
    std::vector<SimPanel*> stack_;                 // visible panels, back to front
    SimPanel* key_ = nullptr;
    bool active_ = false;
    int activationCount_ = 0;
    std::optional<Appearance> appearance_;
    Point mouse_;
    std::optional<Event> currentEvent_;
    std::uint64_t modifierFlags_ = 0;
    std::map<std::uint64_t, Monitor> monitors_;
    std::map<std::uint64_t, std::pair<const SimPanel*, std::shared_ptr<Task>>> resignObservers_;
    WebViewViews webViewViews_;
    std::vector<AnimationRecord> animations_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextWindowNumber_ = 100;
    std::vector<OpenPanelSpec> openPanelSpecs_;
    std::vector<std::shared_ptr<const Drawing>> preparedDrawings_;
    OpenPanelCompletion waitingOpenPanel_;
    std::optional<std::optional<std::string>> openPanelAnswer_;
};

}  // namespace qvt::sim
