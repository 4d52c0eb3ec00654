/*
 * Plays the window server for simulated panels: it tracks stacking, key status and activation,
 * routes events through monitors, and runs animations on the main queue. Posted mouse events go to
 * the topmost panel under the point and key events to the key panel while the application is
 * active; otherwise global monitors receive them. Panels are owned by their callers. The stack and
 * the key pointer hold raw pointers, which stay valid because a panel's destructor calls
 * panelDestroyed.
 */
#include "platform/sim/SimPanels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/TimingCurve.h"
#include "platform/sim/SimPanel.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimView.h"

namespace qvt::sim {

namespace {

// How often the simulated screen shows an animation's values in between.
constexpr double kAnimationFramesPerSecond = 60;

class SimLayerImage final : public LayerImage {
public:
    SimLayerImage(std::string path, Size size) : path_(std::move(path)), size_(size) {}
    Size pixelSize() const override { return size_; }
    const std::string& path() const override { return path_; }

private:
    std::string path_;
    Size size_;
};

// Anything that is not a key event counts as a mouse event, so a new event type moves the pointer
// in sendEvent unless it is listed here.
bool isMouseType(EventType type) {
    switch (type) {
        case EventType::keyDown:
        case EventType::keyUp:
        case EventType::flagsChanged: return false;
        default: return true;
    }
}

}  // namespace

SimPanels::SimPanels(SimRuntime& runtime, SimScreens& screens, const FileSystem& files)
    : runtime_(runtime), screens_(screens), files_(files) {}

SimPanels::~SimPanels() {
    for (auto& weak : panels_) {
        // Panels may outlive this object; clearing their owner pointer keeps their destructors
        // from calling back into it.
        if (auto panel = weak.lock()) panel->detachFromOwner();
    }
}

void SimPanels::activateIgnoringOtherApps(bool /*ignoringOtherApps*/) {
    ++activationCount_;
    active_ = true;
}

std::shared_ptr<Panel> SimPanels::keyWindow() const {
    if (!key_) return nullptr;
    // The result shares ownership, so the panel stays alive while the caller uses it even though
    // key_ itself does not own it.
    return key_->shared_from_this();
}

Result<std::shared_ptr<Panel>> SimPanels::makePanel(const PanelSpec& spec) {
    auto panel = std::make_shared<SimPanel>(*this, spec, nextWindowNumber_++);
    // Kept as a weak reference, so the caller's pointer decides how long the panel lives, and
    // expired entries are skipped when the list is read.
    panels_.push_back(panel);
    return std::shared_ptr<Panel>(panel);
}

std::shared_ptr<View> SimPanels::makeView(const Rect& frame, std::shared_ptr<RuntimeObject> backingLayer) {
    auto view = std::make_shared<SimView>(frame, std::move(backingLayer));
    view->setFrameClock(&runtime_);
    return view;
}

std::shared_ptr<View> SimPanels::makeVisualEffectView(const Rect& frame, const VisualEffect& effect) {
    return std::make_shared<SimView>(frame, nullptr, effect);
}

Result<std::shared_ptr<View>> SimPanels::viewForWebView(const std::shared_ptr<WebView>& webView) {
    if (!webView) return makeError("unsupported_web_view", "No web view given");
    return webViewViews_.viewFor(*webView, [&]() -> Result<std::shared_ptr<View>> {
        return std::shared_ptr<View>(std::make_shared<SimView>(Rect{}, nullptr, std::nullopt, webView));
    });
}

// Reads only the PNG header: the simulated Mac needs the picture's size, never its pixels.
Result<std::shared_ptr<const LayerImage>> SimPanels::loadImage(const std::string& path) {
    auto bytes = files_.readFile(path);
    if (!bytes) return makeError("not_found", "No readable file at " + path);
    const auto& header = *bytes;
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG starts with an 8-byte signature, then a 4-byte length and a 4-byte chunk type, so the
    // width is at offset 16 and the height at 20. The last byte read is at 23, hence the minimum
    // of 24.
    if (header.size() < 24 || !std::equal(signature.begin(), signature.end(), header.begin())) {
        return makeError("undecodable", "Not a picture: " + path);
    }
    // PNG integers are big-endian: the bytes 00 00 01 00 give 256.
    auto be32 = [&](int at) {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
               (std::uint32_t(header[at + 2]) << 8) | std::uint32_t(header[at + 3]);
    };
    Size size{double(be32(16)), double(be32(20))};
    if (size.width == 0 || size.height == 0) return makeError("undecodable", "Empty picture: " + path);
    return std::shared_ptr<const LayerImage>(std::make_shared<SimLayerImage>(path, size));
}

EventMonitorToken SimPanels::addLocalMonitor(EventMask mask, LocalEventHandler handler) {
    // Local monitors, global monitors and resign observers draw from the same counter, so their
    // ids do not collide.
    EventMonitorToken token{nextId_++};
    monitors_[token.id] = Monitor{true, mask, std::move(handler), nullptr};
    return token;
}

EventMonitorToken SimPanels::addGlobalMonitor(EventMask mask, GlobalEventHandler handler) {
    EventMonitorToken token{nextId_++};
    monitors_[token.id] = Monitor{false, mask, nullptr, std::move(handler)};
    return token;
}

std::size_t SimPanels::localMonitorCount() const {
    return std::count_if(monitors_.begin(), monitors_.end(), [](auto& m) { return m.second.isLocal; });
}

std::size_t SimPanels::globalMonitorCount() const {
    return monitors_.size() - localMonitorCount();
}

ObserverToken SimPanels::addResignKeyObserver(const std::shared_ptr<Panel>& panel, Task onResign) {
    ObserverToken token{nextId_++};
    // A null panel, or one that is not a SimPanel, is stored as null and never matches in
    // postResign, so its observer is not called.
    resignObservers_[token.id] = {dynamic_cast<const SimPanel*>(panel.get()),
                                  std::make_shared<Task>(std::move(onResign))};
    return token;
}

// Queues the in-between steps and one final step up front, then returns. Alpha and frame are
// tracked apart: setting one from elsewhere stops that part of the animation while the other goes
// on. The record holds weak panel references, so an animation does not keep a panel alive.
void SimPanels::animate(double duration, TimingFunction timing, std::vector<PanelAnimation> changes,
                        Task completion) {
    AnimationRecord record{duration, timing, {}, false};
    for (auto& change : changes) {
        AnimatedChange animated{change.panel, change.alpha, change.frame};
        if (auto sim = std::dynamic_pointer_cast<SimPanel>(change.panel)) {
            // These counts are the baseline: a different count at a later step means someone else
            // has set the value since.
            animated.alphaSetCount = sim->alphaSetCount();
            animated.frameSetCount = sim->frameSetCount();
        }
        record.changes.push_back(std::move(animated));
    }
    // The queued steps find their record by index, which stays right as later animations are
    // appended.
    std::size_t index = animations_.size();
    animations_.push_back(record);
    // The values in between, a frame at a time, for as long as nothing else sets them.
    std::vector<std::pair<double, Rect>> starts;
    // Steps interpolate from these starting values, not from the current ones, so rounding does
    // not build up from frame to frame.
    for (const auto& change : changes)
        starts.emplace_back(change.panel ? change.panel->alphaValue() : 1, change.panel ? change.panel->frame() : Rect{});
    // A duration of 0.25 s gives 15 frames: 14 in-between steps at 1/15 to 14/15 of the time, then
    // the final step at 0.25 s. A duration of zero queues only the final step.
    const int frames = static_cast<int>(std::ceil(duration * kAnimationFramesPerSecond));
    for (int frame = 1; frame < frames; ++frame) {
        const double fraction = static_cast<double>(frame) / frames;
        runtime_.mainQueue().asyncAfter(duration * fraction, [this, index, fraction, starts] {
            auto& running = animations_[index];
            const double progress = timingCurveValue(running.timing, fraction);
            for (std::size_t i = 0; i < running.changes.size(); ++i) {
                auto& change = running.changes[i];
                auto panel = std::dynamic_pointer_cast<SimPanel>(change.panel.lock());
                if (!panel) continue;
                if (change.alpha && panel->alphaSetCount() == change.alphaSetCount) {
                    panel->setAlphaValue(interpolate(starts[i].first, *change.alpha, progress));
                    // The animation's own call raised the count too, so the new one is stored.
                    // With a baseline of 4, the set makes it 5; without this line the next step
                    // would see a mismatch and stop.
                    change.alphaSetCount = panel->alphaSetCount();
                }
                if (change.frame && panel->frameSetCount() == change.frameSetCount) {
                    panel->setFrame(interpolate(starts[i].second, *change.frame, progress), true);
                    change.frameSetCount = panel->frameSetCount();
                }
            }
        });
    }
    runtime_.mainQueue().asyncAfter(duration, [this, index, completion = std::move(completion)] {
        auto& done = animations_[index];
        // Marked before the completion runs, so the completion sees the record as finished. It
        // runs even if the panels are gone or their values were set by others.
        done.completed = true;
        for (auto& change : done.changes) {
            auto panel = std::dynamic_pointer_cast<SimPanel>(change.panel.lock());
            if (!panel) continue;
            // A value set again while the animation ran is the one that stays.
            bool alphaKept = panel->alphaSetCount() == change.alphaSetCount;
            bool frameKept = panel->frameSetCount() == change.frameSetCount;
            // Sets the exact target, so the end value does not depend on the timing curve or on
            // interpolation.
            if (change.alpha && alphaKept) panel->setAlphaValue(*change.alpha);
            if (change.frame && frameKept) panel->setFrame(*change.frame, true);
        }
        if (completion) completion();
    });
}

void SimPanels::postMouseEvent(EventType type, Point globalLocation) {
    mouse_ = globalLocation;
    Event event;
    event.type = type;
    event.timestamp = runtime_.monotonicNow();
    if (auto panel = panelAt(globalLocation)) {
        event.window = panel;
        Rect f = panel->frame();
        // Relative to the panel's origin: a click at (130, 70) on a panel whose frame starts at
        // (100, 50) becomes (30, 20).
        event.locationInWindow = {globalLocation.x - f.minX(), globalLocation.y - f.minY()};
        deliver(panel, event);
        return;
    }
    // With no panel under the point the event has no window, and its location stays in screen
    // coordinates.
    event.locationInWindow = globalLocation;
    deliverGlobally(event);
    bool isMouseDown = type == EventType::leftMouseDown || type == EventType::rightMouseDown ||
                       type == EventType::otherMouseDown;
    // Clicking outside the panels hands activation to another application, after the global
    // monitors have heard the click.
    if (isMouseDown) activateOtherApplication();
}

void SimPanels::postKeyEvent(EventType type, std::uint16_t keyCode, std::uint64_t modifierFlags) {
    Event event;
    event.type = type;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    event.timestamp = runtime_.monotonicNow();
    event.locationInWindow = mouse_;
    // Both conditions are needed, since panelWantsKey can make a panel key while the application
    // is inactive; key events then go to the global monitors.
    if (active_ && key_) {
        auto panel = key_->shared_from_this();
        event.window = panel;
        deliver(panel, event);
        return;
    }
    deliverGlobally(event);
}

// Delivers straight to the given panel, skipping the hit test, so a covered, hidden or
// mouse-ignoring panel receives the event too.
void SimPanels::sendEvent(const std::shared_ptr<Panel>& panel, EventType type, Point locationInWindow) {
    auto sim = std::dynamic_pointer_cast<SimPanel>(panel);
    if (!sim) return;
    Event event;
    event.type = type;
    event.window = panel;
    event.locationInWindow = locationInWindow;
    event.timestamp = runtime_.monotonicNow();
    if (isMouseType(type))
        mouse_ = {panel->frame().minX() + locationInWindow.x, panel->frame().minY() + locationInWindow.y};
    deliver(sim, event);
}

void SimPanels::activateOtherApplication() {
    active_ = false;
    setKey(nullptr);
}

std::vector<std::shared_ptr<SimPanel>> SimPanels::allPanels() const {
    std::vector<std::shared_ptr<SimPanel>> live;
    for (auto& weak : panels_) {
        if (auto panel = weak.lock()) live.push_back(panel);
    }
    return live;
}

std::vector<std::shared_ptr<SimPanel>> SimPanels::visiblePanels() const {
    std::vector<std::shared_ptr<SimPanel>> visible;
    // The stack runs from bottom to top, so the last panel returned is the frontmost.
    for (auto* panel : stack_) visible.push_back(panel->shared_from_this());
    return visible;
}

void SimPanels::panelOrderedFront(SimPanel& panel) {
    // Removed first so that a panel ordered front twice is in the stack once.
    std::erase(stack_, &panel);
    // Panels stack by level first; within a level the most recently ordered front is on top.
    int level = panel.properties().level;
    auto above = std::find_if(stack_.begin(), stack_.end(),
                              [&](SimPanel* p) { return p->properties().level > level; });
    // Inserted below the first panel of a higher level: with levels 0, 3, 25 in the stack, a new
    // level 3 panel lands just before 25. The level is read only now, so changing it later does
    // not restack the panel until it is ordered front again.
    stack_.insert(above, &panel);
}

void SimPanels::panelOrderedOut(SimPanel& panel) {
    std::erase(stack_, &panel);
    if (key_ == &panel) setKey(nullptr);
}

void SimPanels::panelWantsKey(SimPanel& panel) {
    setKey(&panel);
}

void SimPanels::panelDestroyed(SimPanel& panel) {
    std::erase(stack_, &panel);
    // Cleared directly, not through setKey, so a panel being destroyed sends no resign notice.
    // Dropping its observers below also silences notices already queued.
    if (key_ == &panel) key_ = nullptr;
    std::erase_if(resignObservers_, [&](auto& entry) { return entry.second.first == &panel; });
}

std::shared_ptr<SimPanel> SimPanels::panelAt(Point global) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        SimPanel* panel = *it;
        // A panel that ignores the mouse lets the click through to the one beneath.
        if (panel->ignoresMouseEvents() || !panel->frame().contains(global)) continue;
        return panel->shared_from_this();
    }
    return nullptr;
}

void SimPanels::deliver(const std::shared_ptr<SimPanel>& panel, Event event) {
    currentEvent_ = event;
    // The ids are collected first because a handler may add or remove monitors. One added during
    // delivery misses this event, and one removed before its turn is skipped.
    std::vector<std::uint64_t> ids;
    for (auto& [id, monitor] : monitors_) {
        if (monitor.isLocal && (monitor.mask & eventMask(event.type))) ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = monitors_.find(id);
        if (it == monitors_.end()) continue;
        // Copied so that a handler which removes its own monitor does not destroy itself while
        // running.
        auto handler = it->second.local;
        auto passed = handler(event);
        // An empty result swallows the event: later monitors and the panel do not get it.
        // Otherwise the returned event, possibly altered, is what they see.
        if (!passed) return;
        event = *passed;
    }
    panel->handle(event);
}

void SimPanels::deliverGlobally(const Event& event) {
    currentEvent_ = event;
    std::vector<std::uint64_t> ids;
    for (auto& [id, monitor] : monitors_) {
        if (!monitor.isLocal && (monitor.mask & eventMask(event.type))) ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = monitors_.find(id);
        if (it == monitors_.end()) continue;
        auto handler = it->second.global;
        // Global monitors only watch; they return nothing, so they can neither change nor stop the
        // event.
        handler(event);
    }
}

void SimPanels::setKey(SimPanel* panel) {
    // Making the key panel key again is not a change and sends no resign notice.
    if (key_ == panel) return;
    SimPanel* old = key_;
    key_ = panel;
    if (old) postResign(*old);
}

void SimPanels::postResign(SimPanel& panel) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : resignObservers_) {
        if (entry.first == &panel) ids.push_back(id);
    }
    for (auto id : ids) {
        // Observers run later on the main queue, when key_ already has its new value. The id is
        // looked up again then, so an observer removed in the meantime is not called.
        runtime_.mainQueue().async([this, id] {
            auto it = resignObservers_.find(id);
            if (it == resignObservers_.end()) return;
            // Held while it runs, since an observer may remove itself.
            auto observer = it->second.second;
            (*observer)();
        });
    }
}

// Open panels show at once and wait for a test's or a scenario's choice.
void SimPanels::beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) {
    openPanelSpecs_.push_back(spec);
    // A second panel replaces one still waiting, which then counts as cancelled.
    if (waitingOpenPanel_) answerOpenPanel(std::nullopt);
    // Stored only after the earlier panel was answered, because answerOpenPanel takes whatever
    // completion is waiting here.
    waitingOpenPanel_ = std::move(completion);
    if (openPanelAnswer_) answerOpenPanel(*openPanelAnswer_);
}

bool SimPanels::answerOpenPanel(std::optional<std::string> chosenPath) {
    if (!waitingOpenPanel_) return false;
    OpenPanelCompletion completion = std::move(waitingOpenPanel_);
    // A moved-from function is not guaranteed to be empty, so it is cleared explicitly; the checks
    // for a waiting panel depend on that.
    waitingOpenPanel_ = nullptr;
    runtime_.mainQueue().async(
        [completion = std::move(completion), chosenPath = std::move(chosenPath)] { completion(chosenPath); });
    return true;
}

}  // namespace qvt::sim
