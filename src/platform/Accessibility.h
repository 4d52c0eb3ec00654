// Accessibility: the Accessibility API as the system uses it: the trust check, the elements of
// other applications, their typed attributes, actions and change notifications.
//
//   if (!accessibility.isProcessTrusted(TrustPrompt::none)) return std::nullopt;  // no windows
//   AXElement app = accessibility.applicationElement(pid);
//   for (AXElement window : axElements(accessibility.copyAttributeValue(app, kAXWindows)))
//       if (auto title = axString(accessibility.copyAttributeValue(window, kAXTitle))) ...
//   int error = accessibility.setAttributeValue(window, kAXMinimized, AXValue{true});
//   auto observer = accessibility.createObserver(pid, [weak](AXElement element, const std::string& name)
//   {...}); observer->addNotification(app, kAXFocusedWindowChangedNotification);
//
// The platform keeps trust per application in its privacy database; only the user changes it, in
// System Settings. Asking with a prompt shows the system's dialog when the process is not trusted
// and still answers the current state: trust granted in that dialog shows only in later checks.
//
// Elements are the platform's AXUIElement objects, reached through an opaque identity the adapter
// keeps: two elements with equal identities are the same element (CFEqual), and the identity is the
// element's hash (CFHash). An element stays valid to hold after its window is gone; calls on it then
// fail with `kAXErrorInvalidUIElement`. Attribute values are typed: reading an attribute answers a
// value or the platform's error code, and the typed readers below count a value of another type as
// unreadable. Geometry is in screen points with the origin at the top left of the main display.
//
// Thread affinity: any thread. Observer callbacks arrive on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Geometry.h"

namespace qvt {

enum class TrustPrompt { none, promptIfNeeded };

struct AXElement {
    std::uint64_t identity = 0;

    std::uint64_t hash() const { return identity; }
    bool operator==(const AXElement&) const = default;
};

// The platform's AXError codes the callers tell apart; 0 is success.
inline constexpr int kAXErrorSuccess = 0;
inline constexpr int kAXErrorFailure = -25200;
inline constexpr int kAXErrorIllegalArgument = -25201;
inline constexpr int kAXErrorInvalidUIElement = -25202;
inline constexpr int kAXErrorCannotComplete = -25204;
inline constexpr int kAXErrorAttributeUnsupported = -25205;
inline constexpr int kAXErrorActionUnsupported = -25206;
inline constexpr int kAXErrorAPIDisabled = -25211;
inline constexpr int kAXErrorNoValue = -25212;

// Attribute, action and notification names are the platform's own strings.
inline constexpr const char* kAXWindows = "AXWindows";
inline constexpr const char* kAXChildren = "AXChildren";
inline constexpr const char* kAXFocusedWindow = "AXFocusedWindow";
inline constexpr const char* kAXCloseButton = "AXCloseButton";
inline constexpr const char* kAXMinimizeButton = "AXMinimizeButton";
inline constexpr const char* kAXRole = "AXRole";
inline constexpr const char* kAXSubrole = "AXSubrole";
inline constexpr const char* kAXTitle = "AXTitle";
inline constexpr const char* kAXValue = "AXValue";
inline constexpr const char* kAXDescription = "AXDescription";
inline constexpr const char* kAXIdentifier = "AXIdentifier";
inline constexpr const char* kAXMinimized = "AXMinimized";
inline constexpr const char* kAXMain = "AXMain";
inline constexpr const char* kAXFocused = "AXFocused";
inline constexpr const char* kAXWindowNumber = "AXWindowNumber";
inline constexpr const char* kAXPosition = "AXPosition";
inline constexpr const char* kAXSize = "AXSize";
inline constexpr const char* kAXPress = "AXPress";
inline constexpr const char* kAXFocusedWindowChangedNotification = "AXFocusedWindowChanged";
inline constexpr const char* kAXMovedNotification = "AXMoved";
inline constexpr const char* kAXResizedNotification = "AXResized";

// One attribute value: a list of elements, an element, a text, a Boolean, a number, or wrapped
// geometry (AXValue of a point or a size).
using AXValue = std::variant<std::vector<AXElement>, AXElement, std::string, bool, double, Point, Size>;

// A read: the value, or the error code when there is none.
struct AXRead {
    std::optional<AXValue> value;
    int error = kAXErrorSuccess;

    bool ok() const { return value.has_value(); }
};

template <typename T>
std::optional<T> axAs(const AXRead& read) {
    if (!read.value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*read.value)) return *v;
    return std::nullopt;
}
// The same for a read that is no longer needed: the value is moved out rather than copied.
template <typename T>
std::optional<T> axAs(AXRead&& read) {
    if (!read.value) return std::nullopt;
    if (auto* v = std::get_if<T>(&*read.value)) return std::move(*v);
    return std::nullopt;
}
inline std::optional<std::string> axString(const AXRead& read) {
    return axAs<std::string>(read);
}
inline std::optional<std::string> axString(AXRead&& read) {
    return axAs<std::string>(std::move(read));
}
inline std::optional<bool> axBool(const AXRead& read) {
    return axAs<bool>(read);
}
inline std::optional<double> axNumber(const AXRead& read) {
    return axAs<double>(read);
}
inline std::optional<AXElement> axElement(const AXRead& read) {
    return axAs<AXElement>(read);
}
inline std::optional<Point> axPoint(const AXRead& read) {
    return axAs<Point>(read);
}
inline std::optional<Size> axSize(const AXRead& read) {
    return axAs<Size>(read);
}
// A list read; an unreadable or wrongly typed attribute gives nothing.
inline std::optional<std::vector<AXElement>> axElements(const AXRead& read) {
    return axAs<std::vector<AXElement>>(read);
}
inline std::optional<std::vector<AXElement>> axElements(AXRead&& read) {
    return axAs<std::vector<AXElement>>(std::move(read));
}

// An observer of one application's notifications; destroying it removes every registration.
class AXObserver {
public:
    virtual ~AXObserver() = default;
    // AXObserverAddNotification / AXObserverRemoveNotification; the platform's error code.
    virtual int addNotification(AXElement element, const std::string& notification) = 0;
    virtual int removeNotification(AXElement element, const std::string& notification) = 0;
};

class Accessibility {
public:
    // Called on the main queue with the element concerned and the notification's name.
    using Notification = std::function<void(AXElement element, const std::string& notification)>;

    virtual ~Accessibility() = default;

    // True when the process is a trusted Accessibility client (AXIsProcessTrusted, or
    // AXIsProcessTrustedWithOptions with the prompt option when asked to prompt).
    virtual bool isProcessTrusted(TrustPrompt prompt) = 0;

    // AXUIElementCreateApplication: the element of the application with that process id. Always
    // answers; calls on the element of a process that does not run fail.
    virtual AXElement applicationElement(int processIdentifier) = 0;

    // AXUIElementCopyAttributeValue (with AXValueGetValue for geometry).
    virtual AXRead copyAttributeValue(AXElement element, const std::string& attribute) = 0;

    // AXUIElementIsAttributeSettable; false also when the question fails.
    virtual bool isAttributeSettable(AXElement element, const std::string& attribute) = 0;

    // AXUIElementSetAttributeValue (with AXValueCreate for geometry); the platform's error code.
    virtual int setAttributeValue(AXElement element, const std::string& attribute, const AXValue& value) = 0;

    // AXUIElementCopyActionNames; empty when they can't be read.
    virtual std::vector<std::string> actionNames(AXElement element) = 0;

    // AXUIElementPerformAction; the platform's error code.
    virtual int performAction(AXElement element, const std::string& action) = 0;

    // AXObserverCreate for the process with its run-loop source on the main run loop; nothing when
    // the platform refuses (no trust, no such process).
    virtual std::unique_ptr<AXObserver> createObserver(int processIdentifier, Notification callback) = 0;
};

}  // namespace qvt
