/*
 * Answers accessibility calls from simulated state: each element is a number packing a kind and a
 * value, and calls are routed by that kind to the desktop's windows, the workspace's processes or
 * the scripted tree. The privacy grant is checked at the start of each read, write, action and
 * observer creation, so revoking it takes effect at the next call. Reads pass through recordRead,
 * which counts them and applies injected faults. In the other direction, desktop changes arrive at
 * onDesktopChange and go out to the observers through the main queue. mutex_ guards the counters,
 * faults and observer table.
 */
#include "platform/sim/SimAccessibility.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace qvt::sim {

namespace {

// The kind sits from bit 40 upward and the value below it, which leaves room for any 32-bit window
// number or process identifier. Kind k with value 7 is k * 2^40 + 7.
constexpr int kShift = 40;

// Attribute names compared by length first: most reads ask one of a few long names.
bool is(const std::string& attribute, std::string_view name) {
    return attribute == name;
}

}  // namespace

// One client's subscription to one process. It holds a reference to the SimAccessibility that made
// it and calls it on destruction, so it must not outlive it.
class SimAccessibility::Observer final : public AXObserver {
public:
    Observer(SimAccessibility& owner, int pid, Notification callback)
        : owner_(owner), pid_(pid), callback_(std::move(callback)) {}
    ~Observer() override { owner_.removeObserver(this); }

    int addNotification(AXElement element, const std::string& notification) override {
        std::lock_guard lock(mutex_);
        // Registrations form a set: adding the same pair twice succeeds and leaves one entry,
        // which a single removal then clears.
        registrations_.insert({element.identity, notification});
        return kAXErrorSuccess;
    }
    int removeNotification(AXElement element, const std::string& notification) override {
        std::lock_guard lock(mutex_);
        return registrations_.erase({element.identity, notification}) ? kAXErrorSuccess : kAXErrorFailure;
    }

    int pid() const { return pid_; }

    // Posts the notification to the main queue when the observer is registered for it on the element
    // concerned or on its application.
    void deliver(Runtime& runtime, AXElement application, AXElement element,
                 const std::string& notification) {
        {
            // The lock covers only the lookup. A registration on the application element matches
            // changes of any of its windows, one on a window matches that window alone.
            std::lock_guard lock(mutex_);
            if (!registrations_.contains({element.identity, notification}) &&
                !registrations_.contains({application.identity, notification}))
                return;
        }
        // The callback runs later from the queue, not inside the desktop's change. The weak
        // pointer is checked at that moment, so an observer destroyed in between gets no call; the
        // registration isn't looked up again.
        runtime.mainQueue().async(
            [weak = weakFactory_.weakPtr(), callback = callback_, element, notification] {
                if (weak.lock()) callback(element, notification);
            });
    }

private:
    SimAccessibility& owner_;
    int pid_;
    Notification callback_;
    std::mutex mutex_;
    std::set<std::pair<std::uint64_t, std::string>> registrations_;
    WeakPtrFactory<Observer> weakFactory_{this};
};

SimAccessibility::SimAccessibility(SimPrivacy& privacy, SimDesktop& desktop, SimWorkspace& workspace,
                                   Runtime& runtime)
    : privacy_(privacy), desktop_(desktop), workspace_(workspace), runtime_(runtime) {
    // The listener holds a weak pointer, so a change reported once this object is gone is dropped.
    desktop_.setChangeListener(
        [weak = weakFactory_.weakPtr()](int pid, std::uint32_t number, SimDesktop::Change change) {
            if (auto self = weak.lock()) self->onDesktopChange(pid, number, change);
        });
}

SimAccessibility::~SimAccessibility() {
    desktop_.setChangeListener({});
}

// The value must stay below 2^40, or it would spill into the kind bits and turn the element into
// another kind.
AXElement SimAccessibility::make(Kind kind, std::uint64_t value) {
    return AXElement{(static_cast<std::uint64_t>(kind) << kShift) | value};
}
SimAccessibility::Kind SimAccessibility::kindOf(AXElement element) {
    return static_cast<Kind>(element.identity >> kShift);
}
std::uint64_t SimAccessibility::valueOf(AXElement element) {
    // The mask keeps the low 40 bits, undoing make.
    return element.identity & ((std::uint64_t{1} << kShift) - 1);
}

AXElement SimAccessibility::windowElement(std::uint32_t number) const {
    return make(Kind::window, number);
}
// A button carries its window's number and differs from the window element only in kind, which
// lets ownerOf and readButton find the window without a table of buttons.
AXElement SimAccessibility::closeButtonElement(std::uint32_t number) const {
    return make(Kind::closeButton, number);
}
AXElement SimAccessibility::minimizeButtonElement(std::uint32_t number) const {
    return make(Kind::minimizeButton, number);
}

// Asking with a prompt only records that one was shown; the answer is still the grant as it stood
// before.
bool SimAccessibility::isProcessTrusted(TrustPrompt prompt) {
    bool trusted = privacy_.isGranted(PrivacyService::accessibility);
    if (!trusted && prompt == TrustPrompt::promptIfNeeded)
        privacy_.recordPrompt(PrivacyService::accessibility);
    return trusted;
}

AXElement SimAccessibility::applicationElement(int processIdentifier) {
    // The cast to 32 bits first keeps a negative identifier from sign-extending into the kind
    // bits: -1 becomes 4294967295, and ownerOf's cast back to int gives -1 again.
    return make(Kind::application, static_cast<std::uint32_t>(processIdentifier));
}

bool SimAccessibility::isRunning(int pid) const {
    return workspace_.isRunningProcess(pid);
}

// An application element names its own process, running or not. Scripted elements have no owner
// here, so recordRead adds their reads to no process.
std::optional<int> SimAccessibility::ownerOf(AXElement element) const {
    if (kindOf(element) == Kind::application) return static_cast<int>(valueOf(element));
    if (kindOf(element) == Kind::scripted) return std::nullopt;
    return desktop_.ownerOf(static_cast<std::uint32_t>(valueOf(element)));
}

// Looks a fault up without counting a read. isAttributeSettable treats any fault as a no, while
// setAttributeValue stops only for `unsettable`.
std::optional<AXFault> SimAccessibility::faultFor(AXElement element, const std::string& attribute) const {
    std::lock_guard lock(mutex_);
    if (faults_.empty()) return std::nullopt;
    auto it = faults_.find({element.identity, attribute});
    if (it == faults_.end()) return std::nullopt;
    return it->second;
}

AXRead SimAccessibility::copyAttributeValue(AXElement element, const std::string& attribute) {
    if (!privacy_.isGranted(PrivacyService::accessibility)) return {std::nullopt, kAXErrorAPIDisabled};
    // Windows leave before ownerOf is asked, because readWindow gets the owner and the attribute
    // in one visit to the desktop's table.
    if (kindOf(element) == Kind::window) return readWindow(element, attribute);
    auto owner = ownerOf(element);
    if (auto fault = recordRead(owner, element, attribute)) return *fault;
    switch (kindOf(element)) {
        case Kind::application: return readApplication(static_cast<int>(valueOf(element)), attribute);
        case Kind::window: break;
        case Kind::closeButton:
        case Kind::minimizeButton: return readButton(element, attribute);
        case Kind::scripted: return scripted_.read(element, attribute);
    }
    // Reached by an identity whose upper bits match none of the kinds.
    return {std::nullopt, kAXErrorIllegalArgument};
}

// Counts first and looks for a fault second, so a read that is made to fail still counts. Nothing
// returned means the caller should go on to the real answer.
std::optional<AXRead> SimAccessibility::recordRead(std::optional<int> owner, AXElement element,
                                                   const std::string& attribute) {
    std::lock_guard lock(mutex_);
    if (owner) {
        // Reads come in runs per application; its counter stays put while the table grows.
        if (!lastCounter_ || lastCounterOwner_ != *owner) {
            lastCounter_ = &reads_[*owner];
            lastCounterOwner_ = *owner;
        }
        ++*lastCounter_;
    }
    if (faults_.empty()) return std::nullopt;
    auto it = faults_.find({element.identity, attribute});
    // An `unsettable` fault concerns writes only, so the read proceeds as usual.
    if (it == faults_.end() || it->second == AXFault::unsettable) return std::nullopt;
    if (it->second == AXFault::unreadable) return AXRead{std::nullopt, kAXErrorCannotComplete};
    // The remaining fault reports success with a string in place of the value: a client reading
    // "AXPosition" gets no error, yet finds no Point in the result.
    return AXRead{AXValue{std::string("wrong type")}, kAXErrorSuccess};
}

// A window's attribute is read in place in the desktop's table; only the focus attributes, which
// ask the desktop and the workspace again, are answered after it.
AXRead SimAccessibility::readWindow(AXElement element, const std::string& attribute) {
    auto number = static_cast<std::uint32_t>(valueOf(element));
    std::optional<int> owner;
    bool accessible = false;
    AXRead read{std::nullopt, kAXErrorAttributeUnsupported};
    desktop_.visitWindow(number, [&](const SimDesktop::WindowView& window) {
        // The owner is noted even for a window hidden from accessibility, so the failed read is
        // still counted for its process.
        owner = window.ownerPID;
        accessible = window.spec.accessible;
        if (accessible) read = readWindowAttribute(window, attribute);
    });
    // A fault wins over a missing window: an `unreadable` one on a closed window answers
    // kAXErrorCannotComplete, not kAXErrorInvalidUIElement.
    if (auto fault = recordRead(owner, element, attribute)) return *fault;
    if (!owner || !accessible) return {std::nullopt, kAXErrorInvalidUIElement};
    auto isMain = [&] { return desktop_.focusedWindow(*owner) == number; };
    if (is(attribute, kAXMain)) return {AXValue{isMain()}};
    // A window is main when its own application focuses it, but focused only if that application
    // is also frontmost. The focused window of a background application therefore reads main true,
    // focused false.
    if (is(attribute, kAXFocused)) return {AXValue{isMain() && workspace_.frontmostProcess() == *owner}};
    return read;
}

AXRead SimAccessibility::readApplication(int pid, const std::string& attribute) {
    if (!isRunning(pid)) return {std::nullopt, kAXErrorInvalidUIElement};
    if (is(attribute, kAXRole)) return {AXValue{std::string("AXApplication")}};
    if (is(attribute, kAXWindows) || is(attribute, kAXChildren)) {
        // A scripted window list replaces the desktop's windows for that process, even when it is
        // empty; only a process without one falls through to the desktop.
        if (auto scripted = scripted_.windowsOf(pid)) return {AXValue{std::move(*scripted)}};
    }
    if (is(attribute, kAXWindows) || is(attribute, kAXChildren)) {
        std::vector<AXElement> elements;
        for (auto number : desktop_.accessibleWindowNumbersOf(pid)) elements.push_back(windowElement(number));
        return {AXValue{std::move(elements)}};
    }
    if (is(attribute, kAXFocusedWindow)) {
        auto focused = desktop_.focusedWindow(pid);
        // No focused window is kAXErrorNoValue, since the application itself is alive. A focused
        // window that is hidden from accessibility answers the same below.
        if (!focused) return {std::nullopt, kAXErrorNoValue};
        auto window = desktop_.window(*focused);
        if (!window || !window->accessible) return {std::nullopt, kAXErrorNoValue};
        return {AXValue{windowElement(*focused)}};
    }
    return {std::nullopt, kAXErrorAttributeUnsupported};
}

// Called while the desktop visits the window, so it uses only the view it is given. "AXMain" and
// "AXFocused" come out as unsupported here, and readWindow replaces that answer.
AXRead SimAccessibility::readWindowAttribute(const SimDesktop::WindowView& window,
                                             const std::string& attribute) {
    const auto& spec = window.spec;
    if (is(attribute, kAXRole)) return {AXValue{std::string("AXWindow")}};
    if (is(attribute, kAXSubrole)) return {AXValue{spec.subrole}};
    if (is(attribute, kAXTitle)) return {AXValue{spec.title}};
    if (is(attribute, kAXWindowNumber)) {
        if (!spec.exposesWindowNumber) return {std::nullopt, kAXErrorAttributeUnsupported};
        // Numbers travel as double, which holds any 32-bit window number exactly.
        return {AXValue{static_cast<double>(window.number)}};
    }
    if (is(attribute, kAXPosition)) return {AXValue{spec.frame.origin}};
    if (is(attribute, kAXSize)) return {AXValue{spec.frame.size}};
    if (is(attribute, kAXMinimized)) return {AXValue{spec.minimized}};
    if (is(attribute, kAXCloseButton)) return {AXValue{closeButtonElement(window.number)}};
    if (is(attribute, kAXMinimizeButton)) return {AXValue{minimizeButtonElement(window.number)}};
    return {std::nullopt, kAXErrorAttributeUnsupported};
}

AXRead SimAccessibility::readButton(AXElement element, const std::string& attribute) {
    auto window = desktop_.window(static_cast<std::uint32_t>(valueOf(element)));
    // A button lives as long as its window: once that is closed or hidden from accessibility, the
    // button is invalid too.
    if (!window || !window->accessible) return {std::nullopt, kAXErrorInvalidUIElement};
    if (attribute == kAXRole) return {AXValue{std::string("AXButton")}};
    if (attribute == kAXSubrole)
        return {AXValue{
            std::string(kindOf(element) == Kind::closeButton ? "AXCloseButton" : "AXMinimizeButton")}};
    return {std::nullopt, kAXErrorAttributeUnsupported};
}

// Decides by permission, fault, kind and attribute name alone; whether the element still exists
// shows only when setAttributeValue is called.
bool SimAccessibility::isAttributeSettable(AXElement element, const std::string& attribute) {
    if (!privacy_.isGranted(PrivacyService::accessibility)) return false;
    if (faultFor(element, attribute)) return false;
    if (kindOf(element) == Kind::application) return attribute == kAXFocusedWindow;
    if (kindOf(element) != Kind::window) return false;
    return attribute == kAXMinimized || attribute == kAXMain || attribute == kAXPosition ||
           attribute == kAXSize;
}

int SimAccessibility::setAttributeValue(AXElement element, const std::string& attribute,
                                        const AXValue& value) {
    if (!privacy_.isGranted(PrivacyService::accessibility)) return kAXErrorAPIDisabled;
    if (faultFor(element, attribute) == AXFault::unsettable) return kAXErrorCannotComplete;
    if (kindOf(element) == Kind::application) {
        auto target = std::get_if<AXElement>(&value);
        // The attribute is checked before the process, so a wrong attribute on an ended
        // application reports unsupported, not an invalid element.
        if (attribute != kAXFocusedWindow) return kAXErrorAttributeUnsupported;
        if (!isRunning(static_cast<int>(valueOf(element)))) return kAXErrorInvalidUIElement;
        if (!target || kindOf(*target) != Kind::window) return kAXErrorIllegalArgument;
        // An application can focus only its own windows: passing a window of process 20 to the
        // element of process 10 is an illegal argument.
        if (ownerOf(*target) != static_cast<int>(valueOf(element))) return kAXErrorIllegalArgument;
        return desktop_.focusWindow(static_cast<std::uint32_t>(valueOf(*target))) ? kAXErrorSuccess
                                                                                  : kAXErrorInvalidUIElement;
    }
    if (kindOf(element) != Kind::window) return kAXErrorAttributeUnsupported;
    auto window = desktop_.window(static_cast<std::uint32_t>(valueOf(element)));
    if (!window || !window->accessible) return kAXErrorInvalidUIElement;
    return writeWindow(window->number, attribute, value);
}

// Expects the caller to have found the window, as setAttributeValue does, because the frame writes
// below take their other half from it.
int SimAccessibility::writeWindow(std::uint32_t number, const std::string& attribute, const AXValue& value) {
    auto window = desktop_.window(number);
    if (attribute == kAXMinimized) {
        auto flag = std::get_if<bool>(&value);
        if (!flag) return kAXErrorIllegalArgument;
        return desktop_.setMinimized(number, *flag) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
    }
    if (attribute == kAXMain) {
        auto flag = std::get_if<bool>(&value);
        if (!flag) return kAXErrorIllegalArgument;
        // Writing false succeeds and leaves the focus where it is; a window gives up being main
        // only when another one takes it.
        if (*flag) desktop_.focusWindow(number);
        return kAXErrorSuccess;
    }
    if (attribute == kAXPosition) {
        auto point = std::get_if<Point>(&value);
        if (!point) return kAXErrorIllegalArgument;
        // Position and size are written separately, each keeping the other: a 300 by 200 window at
        // (10, 20) given the position (50, 60) keeps its 300 by 200.
        return desktop_.setFrame(number, Rect{*point, window->frame.size}) ? kAXErrorSuccess
                                                                           : kAXErrorFailure;
    }
    if (attribute == kAXSize) {
        auto size = std::get_if<Size>(&value);
        if (!size) return kAXErrorIllegalArgument;
        return desktop_.setFrame(number, Rect{window->frame.origin, *size}) ? kAXErrorSuccess
                                                                            : kAXErrorFailure;
    }
    return kAXErrorAttributeUnsupported;
}

std::vector<std::string> SimAccessibility::actionNames(AXElement element) {
    if (!privacy_.isGranted(PrivacyService::accessibility)) return {};
    if (kindOf(element) == Kind::closeButton || kindOf(element) == Kind::minimizeButton) return {kAXPress};
    if (kindOf(element) == Kind::scripted) return scripted_.actionNames(element);
    return {};
}

int SimAccessibility::performAction(AXElement element, const std::string& action) {
    if (!privacy_.isGranted(PrivacyService::accessibility)) return kAXErrorAPIDisabled;
    {
        std::lock_guard lock(mutex_);
        // An injected failure comes before all checks of the element and has no side effect. The
        // lock ends with this block, so a scripted press handler can call back into this object,
        // for example to inject a fault.
        if (failingActions_.contains({element.identity, action})) return kAXErrorCannotComplete;
    }
    auto kind = kindOf(element);
    if (kind == Kind::scripted) return scripted_.perform(element, action);
    if (kind != Kind::closeButton && kind != Kind::minimizeButton) return kAXErrorActionUnsupported;
    if (action != kAXPress) return kAXErrorActionUnsupported;
    auto number = static_cast<std::uint32_t>(valueOf(element));
    auto window = desktop_.window(number);
    if (!window || !window->accessible) return kAXErrorInvalidUIElement;
    // Pressing the minimize button always sets minimized to true; it doesn't toggle, so restoring
    // goes through the "AXMinimized" attribute.
    bool done =
        kind == Kind::closeButton ? desktop_.closeWindow(number) : desktop_.setMinimized(number, true);
    return done ? kAXErrorSuccess : kAXErrorInvalidUIElement;
}

// Gives null without permission or for a process that isn't running. The caller owns the observer;
// the table keeps a plain pointer that the observer's destructor takes out.
std::unique_ptr<AXObserver> SimAccessibility::createObserver(int processIdentifier, Notification callback) {
    if (!privacy_.isGranted(PrivacyService::accessibility) || !isRunning(processIdentifier)) return nullptr;
    auto observer = std::make_unique<Observer>(*this, processIdentifier, std::move(callback));
    std::lock_guard lock(mutex_);
    observers_[observer.get()] = processIdentifier;
    return observer;
}

void SimAccessibility::removeObserver(Observer* observer) {
    std::lock_guard lock(mutex_);
    observers_.erase(observer);
}

void SimAccessibility::onDesktopChange(int pid, std::uint32_t number, SimDesktop::Change change) {
    // Observers of the process are gathered under the lock and served after it is released, so the
    // desktop is queried and the queue is used without mutex_ held.
    std::vector<Observer*> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto [observer, observedPid] : observers_) {
            if (observedPid == pid) targets.push_back(observer);
        }
    }
    auto application = applicationElement(pid);
    for (auto* observer : targets) {
        switch (change) {
            case SimDesktop::Change::moved:
                observer->deliver(runtime_, application, windowElement(number), kAXMovedNotification);
                break;
            case SimDesktop::Change::resized:
                observer->deliver(runtime_, application, windowElement(number), kAXResizedNotification);
                break;
            case SimDesktop::Change::focusedWindow: {
                // The focused window is asked for afresh instead of relying on `number`. When
                // there is none, the application element stands in for it.
                auto focused = desktop_.focusedWindow(pid);
                auto element = focused ? windowElement(*focused) : application;
                observer->deliver(runtime_, application, element, kAXFocusedWindowChangedNotification);
                break;
            }
        }
    }
}

void SimAccessibility::injectFault(AXElement element, const std::string& attribute, AXFault fault) {
    std::lock_guard lock(mutex_);
    // One fault per element and attribute: injecting `unreadable` and then `unsettable` on the
    // same pair leaves only `unsettable`, and reads work again.
    faults_[{element.identity, attribute}] = fault;
}

void SimAccessibility::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    failingActions_.clear();
}

void SimAccessibility::failAction(AXElement element, const std::string& action, bool fail) {
    std::lock_guard lock(mutex_);
    if (fail) {
        // Only the key's presence counts, which is why the other branch erases the entry instead
        // of storing false.
        failingActions_[{element.identity, action}] = true;
    } else {
        failingActions_.erase({element.identity, action});
    }
}

// A process that was never read has no entry and counts as 0; looking it up doesn't create one.
int SimAccessibility::readCount(int processIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = reads_.find(processIdentifier);
    return it == reads_.end() ? 0 : it->second;
}

// Sums the counts per process, so reads of scripted elements are left out; the scripted tree
// counts those itself.
int SimAccessibility::totalReadCount() const {
    std::lock_guard lock(mutex_);
    int total = 0;
    for (auto [pid, count] : reads_) total += count;
    return total;
}

}  // namespace qvt::sim
