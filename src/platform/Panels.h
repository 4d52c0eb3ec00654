// Panels: the application object, its borderless panels, their views, pointer events and event
// monitors, as the window system offers them.
//
//   auto panel = panels.makePanel({.contentRect = {{0, 0}, {1200, 48}},
//                                  .styleMask = StyleMask::nonactivatingPanel,
//                                  .canBecomeKey = false});
//   if (!panel) return panel.error();
//   auto properties = (*panel)->properties();
//   properties.level = 27;
//   (*panel)->setProperties(properties);
//   (*panel)->setContentView(panels.makeView({{0, 0}, {1200, 48}}));
//   (*panel)->setFrame({{0, 0}, {1440, 48}}, true);
//   (*panel)->orderFrontRegardless();
//
// Coordinates: a panel's frame is in global screen coordinates (Geometry.h, origin at the bottom
// left of the main screen); a view's frame is in its superview's coordinates with the origin at
// the superview's bottom left; an event's location in the window is relative to the bottom left
// of the panel.
//
// The system decides everything a panel looks like and how it behaves; adapters only translate the
// properties below to their window system. A property an adapter cannot express is still stored
// and read back unchanged.
//
// Private graphics classes (a blurred window-server backdrop) are looked up by name through
// `RuntimeClasses`; where they do not exist the lookups fail and callers take their fallback.
//
// Thread affinity: main queue only. Every callback (event observers and monitors, resign-key
// observers, animation completions) is called on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Drawing.h"
#include "platform/Geometry.h"
#include "platform/MoveOnlyFunction.h"
#include "platform/Result.h"
#include "platform/Runtime.h"
#include "platform/ScopedToken.h"
#include "platform/Screens.h"
#include "platform/WebView.h"

namespace qvt {

// Window style bits of the platform.
namespace StyleMask {
inline constexpr std::uint64_t borderless = 0;
inline constexpr std::uint64_t titled = 1 << 0;
inline constexpr std::uint64_t closable = 1 << 1;
inline constexpr std::uint64_t miniaturizable = 1 << 2;
inline constexpr std::uint64_t resizable = 1 << 3;
inline constexpr std::uint64_t nonactivatingPanel = 1 << 7;
}  // namespace StyleMask

// Collection-behaviour bits: how a window behaves across Spaces and full-screen applications.
namespace CollectionBehavior {
inline constexpr std::uint64_t canJoinAllSpaces = 1 << 0;
inline constexpr std::uint64_t moveToActiveSpace = 1 << 1;
inline constexpr std::uint64_t stationary = 1 << 4;
inline constexpr std::uint64_t ignoresCycle = 1 << 6;
inline constexpr std::uint64_t fullScreenAuxiliary = 1 << 8;
}  // namespace CollectionBehavior

// View autoresizing bits: which margins and sizes follow the superview when it is resized.
namespace Autoresizing {
inline constexpr unsigned none = 0;
inline constexpr unsigned minXMargin = 1;
inline constexpr unsigned widthSizable = 2;
inline constexpr unsigned maxXMargin = 4;
inline constexpr unsigned minYMargin = 8;
inline constexpr unsigned heightSizable = 16;
inline constexpr unsigned maxYMargin = 32;
}  // namespace Autoresizing

enum class BackingStore { retained = 0, nonretained = 1, buffered = 2 };

// Colours (WebView.h) are sRGB with components as fractions of 1.
constexpr Color clearColor() {
    return {0, 0, 0, 0};
}
// A colour from components given as 0...255, as design tools write them.
constexpr Color sRGB255(double red, double green, double blue, double alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

// Platform event types, with the platform's raw numbers.
enum class EventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    mouseEntered = 8,
    mouseExited = 9,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

// Modifier-key bits of an event's flags word.
namespace ModifierFlag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace ModifierFlag

inline constexpr std::uint16_t kEscapeKeyCode = 53;

using EventMask = std::uint64_t;
constexpr EventMask eventMask(EventType type) {
    return EventMask{1} << static_cast<int>(type);
}

class Panel;

struct Event {
    EventType type = EventType::mouseMoved;
    // Where the pointer was, relative to the bottom left of `window`; global when there is none.
    Point locationInWindow;
    // The panel the event was sent to; empty when it went to another application.
    std::weak_ptr<Panel> window;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    double timestamp = 0;  // seconds since the system started
};

struct EventMonitorToken {
    std::uint64_t id = 0;
    bool operator==(const EventMonitorToken&) const = default;
};

// A local monitor sees events sent to this application before they are dispatched and answers
// the event to dispatch (possibly changed), or nothing to swallow it.
using LocalEventHandler = std::function<std::optional<Event>(const Event&)>;
// A global monitor sees events sent to other applications; it can neither change nor stop them.
using GlobalEventHandler = std::function<void(const Event&)>;

// A picture decoded from a file, ready to be a layer's contents.
class LayerImage {
public:
    virtual ~LayerImage() = default;
    virtual Size pixelSize() const = 0;
    virtual const std::string& path() const = 0;
};

// An object of a class found by name at run time (a layer or a filter); values are set on it by
// key-value coding.
class RuntimeObject;
using RuntimeValue =
    std::variant<bool, double, std::string, Rect, std::vector<std::shared_ptr<RuntimeObject>>>;

class RuntimeObject {
public:
    virtual ~RuntimeObject() = default;
    virtual std::string className() const = 0;
    virtual void setValue(std::string_view key, RuntimeValue value) = 0;
};

// Looks up classes by name at run time; everything here fails (false or nothing) for a class the
// platform does not have.
class RuntimeClasses {
public:
    virtual ~RuntimeClasses() = default;
    virtual bool classExists(std::string_view name) const = 0;
    // True when the class exists and descends from the platform's core-animation layer class.
    virtual bool isLayerClass(std::string_view name) const = 0;
    // True when the class answers the class message (a selector such as "filterWithName:").
    virtual bool classRespondsTo(std::string_view className, std::string_view selector) const = 0;
    // Sends a class message taking one string and answering an object; nothing when it answered none.
    virtual std::shared_ptr<RuntimeObject> sendClassMessage(std::string_view className,
                                                            std::string_view selector,
                                                            std::string_view argument) = 0;
    // A new instance of the class, or nothing when it cannot be made.
    virtual std::shared_ptr<RuntimeObject> makeInstance(std::string_view className) = 0;
};

enum class ContentsGravity { resize, resizeAspect, resizeAspectFill, center };

// What a view's backing layer shows beneath its subviews.
struct LayerStyle {
    bool wantsLayer = false;
    std::optional<Color> backgroundColor;  // nothing: no fill
    double cornerRadius = 0;
    bool continuousCorners = false;
    bool masksToBounds = false;  // subviews and contents are clipped to the (rounded) bounds
    bool opaque = false;
    std::shared_ptr<const LayerImage> contents;
    ContentsGravity contentsGravity = ContentsGravity::resize;
    double contentsScale = 1;
    bool redrawOnBoundsChange = false;
};

// The platform's visual-effect (vibrancy) view settings, with the platform's raw numbers.
struct VisualEffect {
    int material = 13;     // 13: HUD window
    int blendingMode = 1;  // 0: behind window, 1: within window
    int state = 1;         // 0: follows window activity, 1: always active, 2: inactive
    bool isEmphasized = false;
    bool operator==(const VisualEffect&) const = default;
};

class View {
public:
    virtual ~View() = default;

    virtual Rect frame() const = 0;
    // Resizes the view and lays out its subviews by their autoresizing masks.
    virtual void setFrame(const Rect& frame) = 0;
    Rect bounds() const { return {{0, 0}, frame().size}; }
    virtual unsigned autoresizingMask() const = 0;
    virtual void setAutoresizingMask(unsigned mask) = 0;

    // Adds a view on top of the existing subviews, taking it from its old superview.
    virtual void addSubview(const std::shared_ptr<View>& view) = 0;
    virtual void removeFromSuperview() = 0;
    // Subviews from bottom to top.
    virtual std::vector<std::shared_ptr<View>> subviews() const = 0;
    virtual std::shared_ptr<View> superview() const = 0;

    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;

    // A name that tells what the view is ("TaskbarTintView"); empty unless set.
    virtual std::string identifier() const = 0;
    virtual void setIdentifier(std::string identifier) = 0;

    virtual LayerStyle layerStyle() const = 0;
    virtual void setLayerStyle(const LayerStyle& style) = 0;
    // The layer object the view was made with, when it was made with one.
    virtual std::shared_ptr<RuntimeObject> backingLayer() const = 0;

    // A click-through view never answers a hit test, for itself or its subviews: clicks reach
    // whatever lies behind it.
    virtual bool isClickThrough() const = 0;
    virtual void setClickThrough(bool clickThrough) = 0;

    // The panel whose view tree holds this view, or nothing.
    virtual std::shared_ptr<Panel> window() const = 0;

    // Called after the platform laid the view out (its size changed) and after it moved into a
    // panel or out of one.
    virtual void setOnLayout(Task onLayout) = 0;
    virtual void setOnMovedToWindow(Task onMoved) = 0;

    // The web view this view shows, for views made by Panels::viewForWebView; otherwise nothing.
    virtual std::shared_ptr<WebView> webView() const = 0;
    // The visual effect, for views made by Panels::makeVisualEffectView; otherwise nothing.
    virtual std::optional<VisualEffect> visualEffect() const = 0;

    // What the view draws itself, above its layer and below its subviews; nothing draws nothing.
    // A view of an adapter that cannot draw keeps the drawing and shows nothing of it.
    virtual void setDrawing(std::shared_ptr<const Drawing> drawing) { drawing_ = std::move(drawing); }
    virtual std::shared_ptr<const Drawing> drawing() const { return drawing_; }

    // Calls `onFrame` for each frame the window system draws from now on, with the frame's time in
    // seconds on a monotonic clock of the adapter's, until it answers false; a later request
    // replaces an earlier one. A panel that is not shown draws no frames. An adapter without frames
    // of its own calls it once, at once, with +infinity, so that whatever it steps ends at its
    // final state.
    virtual void requestFrames(std::function<bool(double seconds)> onFrame) {
        if (onFrame) onFrame(std::numeric_limits<double>::infinity());
    }

private:
    std::shared_ptr<const Drawing> drawing_;
};

// What a panel is made with; the capabilities cannot change afterwards.
struct PanelSpec {
    Rect contentRect;
    std::uint64_t styleMask = StyleMask::borderless;
    BackingStore backing = BackingStore::buffered;
    bool defer = false;
    bool canBecomeKey = true;
    bool canBecomeMain = true;
};

// The settable look and behaviour of a panel.
struct PanelProperties {
    std::uint64_t styleMask = StyleMask::borderless;
    std::int64_t level = 0;  // raw window level: higher floats above lower
    std::uint64_t collectionBehavior = 0;
    std::optional<Appearance> appearance;  // nothing: follow the application
    bool opaque = true;
    Color backgroundColor = {0.93, 0.93, 0.93, 1};
    bool hasShadow = true;
    bool movableByWindowBackground = false;
    bool hidesOnDeactivate = false;
    bool acceptsMouseMovedEvents = false;
    bool becomesKeyOnlyIfNeeded = false;
    std::string title;
    bool titleHidden = false;
    bool titlebarAppearsTransparent = false;
    Size minSize;
    Size contentMinSize;

    bool operator==(const PanelProperties&) const = default;
};

class Panel {
public:
    virtual ~Panel() = default;

    // The window server's number for the panel; unique while the panel lives.
    virtual std::uint64_t windowNumber() const = 0;
    virtual bool canBecomeKeyWindow() const = 0;
    virtual bool canBecomeMainWindow() const = 0;

    virtual PanelProperties properties() const = 0;
    virtual void setProperties(const PanelProperties& properties) = 0;

    virtual Rect frame() const = 0;
    // Moves and resizes the panel (frame in global coordinates); `display` redraws it at once.
    virtual void setFrame(const Rect& frame, bool display) = 0;

    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    // A panel that ignores mouse events lets every click and movement through to what is below.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;

    virtual bool isVisible() const = 0;
    // Shows the panel above others of its level without activating the application.
    virtual void orderFrontRegardless() = 0;
    // Shows the panel and makes it the key window when it can become key.
    virtual void makeKeyAndOrderFront() = 0;
    // Hides the panel; a key panel stops being key.
    virtual void orderOut() = 0;
    // Keeps a panel that is not shown drawn and ready, so that ordering it in shows its content at
    // once rather than an empty window that its content then fills: the window server keeps it
    // where no screen reaches. It stays not visible, never key and out of the pointer's way;
    // ordering it in or out ends this.
    virtual void keepDrawnWhileOut() = 0;
    virtual bool isKeyWindow() const = 0;

    virtual std::shared_ptr<View> contentView() const = 0;
    // Replaces the content view; it is resized to the panel's content and follows it.
    virtual void setContentView(const std::shared_ptr<View>& view) = 0;

    // The screen the panel is on: the one its frame overlaps most; nothing when it overlaps none.
    virtual std::optional<Screen> screen() const = 0;
    virtual double backingScaleFactor() const = 0;

    // Called with each event the panel has just handled (every type); one observer per panel.
    virtual void setEventObserver(std::function<void(const Event&)> observer) = 0;

    // ---- what a title bar would offer ----
    // Starts moving the panel with the pointer, the window manager following it until the button
    // that `event` pressed is released. False when the panel cannot be moved that way (the
    // platform's panel class does not offer it); the move itself is reported by later frames.
    virtual bool performWindowDrag(const Event& event) = 0;
    // Takes the panel off the screen into the Dock (an icon), or brings it back. Both are requests
    // the window system may carry out later; `isMiniaturized` tells the state it last reported.
    virtual void miniaturize() = 0;
    virtual void deminiaturize() = 0;
    virtual bool isMiniaturized() const = 0;
    // Toggles between the panel's frame and the largest frame its screen allows.
    virtual void zoom() = 0;

    // Sends the panel's keyboard input to `view`, one of the views in its content. False when the
    // view is not in this panel or cannot take the keyboard.
    virtual bool makeFirstResponder(const std::shared_ptr<View>& view) = 0;
};

// One animated change of a panel.
struct PanelAnimation {
    std::shared_ptr<Panel> panel;
    std::optional<double> alpha;
    std::optional<Rect> frame;
};

// A cubic timing curve through (0,0), (c1x,c1y), (c2x,c2y), (1,1).
struct TimingFunction {
    double c1x = 0.25, c1y = 0.1, c2x = 0.25, c2y = 1;
    bool operator==(const TimingFunction&) const = default;
};

// What an open panel offers (the platform's NSOpenPanel settings).
struct OpenPanelSpec {
    std::string title;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool resolvesAliases = true;
    // The file name extensions that may be chosen ("app"); empty: any file.
    std::vector<std::string> allowedFileTypes;

    bool operator==(const OpenPanelSpec&) const = default;
};
// The chosen item's path, or nothing when the user cancelled or chose nothing.
using OpenPanelCompletion = MoveOnlyFunction<void(std::optional<std::string> chosenPath)>;

class Panels {
public:
    virtual ~Panels() = default;

    // ---- the application ----
    virtual bool isActive() const = 0;
    virtual void activateIgnoringOtherApps(bool ignoringOtherApps) = 0;
    // The key window when it is one of this application's panels.
    virtual std::shared_ptr<Panel> keyWindow() const = 0;
    virtual void setApplicationAppearance(Appearance appearance) = 0;

    // ---- panels and views ----
    // Fails ("window_unavailable") when the window system cannot make a window.
    virtual Result<std::shared_ptr<Panel>> makePanel(const PanelSpec& spec) = 0;
    // A plain view; `backingLayer`, when given, is the layer it draws with.
    virtual std::shared_ptr<View> makeView(const Rect& frame,
                                           std::shared_ptr<RuntimeObject> backingLayer = nullptr) = 0;
    virtual std::shared_ptr<View> makeVisualEffectView(const Rect& frame, const VisualEffect& effect) = 0;
    // The view that shows a web view in a panel; the same view every time for one web view. Fails
    // ("unsupported_web_view") for a web view this window system cannot show.
    virtual Result<std::shared_ptr<View>> viewForWebView(const std::shared_ptr<WebView>& webView) = 0;
    // Decodes a picture file. Errors: "not_found" (no readable file), "undecodable".
    virtual Result<std::shared_ptr<const LayerImage>> loadImage(const std::string& path) = 0;
    // A drawing a view may show soon (a menu whose entries are known before it opens). An adapter
    // that keeps what drawing costs between frames (a backdrop's pixels, laid-out lines) makes it
    // ahead, when it has nothing else to do; nothing is shown.
    virtual void prepareDrawing(std::shared_ptr<const Drawing> drawing) { (void)drawing; }

    // ---- pointer and events ----
    // The pointer's location in global coordinates.
    virtual Point mouseLocation() const = 0;
    // The event the application took from the window system last (the one being handled, or the
    // one that led to the work now running, such as a click whose page script is asking for a
    // window move); nothing before the first.
    virtual std::optional<Event> currentEvent() const = 0;
    // The modifier keys held down now, as the platform's flag bits (ModifierFlag below).
    virtual std::uint64_t currentModifierFlags() const { return 0; }
    virtual EventMonitorToken addLocalMonitor(EventMask mask, LocalEventHandler handler) = 0;
    virtual EventMonitorToken addGlobalMonitor(EventMask mask, GlobalEventHandler handler) = 0;
    // Removes a monitor; unknown tokens are ignored.
    virtual void removeMonitor(EventMonitorToken token) = 0;

    // Calls `onResign` each time the panel stops being the key window, until removed.
    virtual ObserverToken addResignKeyObserver(const std::shared_ptr<Panel>& panel, Task onResign) = 0;
    virtual void removeObserver(ObserverToken token) = 0;

    // Animates the changes over `duration` seconds; every change holds its final value once
    // `completion` runs. A change replaced by a later setter keeps the later value.
    virtual void animate(double duration, TimingFunction timing, std::vector<PanelAnimation> changes,
                         Task completion) = 0;

    virtual RuntimeClasses& runtimeClasses() = 0;

    // ---- file panels ----
    // Shows an open panel and returns at once: nothing waits for the user and no nested event
    // loop runs. The completion runs once, on the main queue, as an event of its own, after the
    // panel has left the screen. Packages whose extension is allowed (an ".app" bundle folder) are
    // chosen as files, as on the platform, rather than entered.
    virtual void beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) = 0;
};

// An installed event monitor, removed when the handle goes.
using ScopedEventMonitor = ScopedToken<Panels, EventMonitorToken, &Panels::removeMonitor>;
// An installed resign-key observer, removed when the handle goes.
using ScopedPanelObserver = ScopedToken<Panels, ObserverToken, &Panels::removeObserver>;

}  // namespace qvt
