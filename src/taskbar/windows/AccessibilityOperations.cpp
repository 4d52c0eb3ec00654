/*
 * Reads and controls the windows of other applications through the accessibility interface. The
 * readers hand back an empty optional when a value cannot be used. findAXWindow ties a known
 * window to its accessibility element by number, then by title, then by size, each step weaker
 * evidence than the one before. The actions set an attribute or press one of the window's buttons
 * and report success as a bool. No result is cached, so each call asks the accessibility interface
 * again.
 */
#include "taskbar/windows/AccessibilityOperations.h"

#include <fmt/format.h>

#include <cmath>

#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {

namespace {

// A window found only by its size must be this close (sum of width and height differences).
constexpr double kSizeMatchTolerance = 64;

// Position is ignored; 800 by 600 against 830 by 620 gives 30 + 20 = 50.
double sizeDistance(const Rect& frame, const Rect& bounds) {
    return std::abs(frame.width() - bounds.width()) + std::abs(frame.height() - bounds.height());
}

// A title of whitespace only becomes no title, so blank titles cannot match one another in
// findByTitle.
std::optional<std::string> trimmedTitle(std::optional<std::string> title) {
    if (!title) return std::nullopt;
    auto trimmed = trimmedWhitespaceAndNewlines(*title);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.size() == title->size()) return title;
    return std::string(trimmed);
}

}  // namespace

std::optional<std::int64_t> AccessibilityOperations::windowNumber(AXElement element) {
    auto number = axNumber(accessibility_.copyAttributeValue(element, kAXWindowNumber));
    // The range is tested before the cast because converting a double that does not fit the
    // integer type is undefined; the upper limit is 2^32 - 1. NaN needs its own test, since both
    // comparisons are false for it. A fraction is cut off, 7.9 becoming 7.
    if (!number || !std::isfinite(*number) || *number < 1 || *number > 4294967295.0) return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::optional<Rect> AccessibilityOperations::frame(AXElement element) {
    auto position = axPoint(accessibility_.copyAttributeValue(element, kAXPosition));
    if (!position) return std::nullopt;
    auto size = axSize(accessibility_.copyAttributeValue(element, kAXSize));
    if (!size) return std::nullopt;
    return Rect{*position, *size};
}

std::optional<bool> AccessibilityOperations::readBool(AXElement element, const std::string& attribute) {
    return axBool(accessibility_.copyAttributeValue(element, attribute));
}

std::optional<std::vector<AXWindowDescriptor>> AccessibilityOperations::windowDescriptors(int pid) {
    auto windows =
        axElements(accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), kAXWindows));
    // An unreadable window list is told apart from an empty one, which gives an empty vector.
    if (!windows) return std::nullopt;
    std::vector<AXWindowDescriptor> descriptors;
    descriptors.reserve(windows->size());
    for (auto window : *windows) {
        AXWindowDescriptor d;
        d.subrole = axString(accessibility_.copyAttributeValue(window, kAXSubrole));
        d.windowNumber = windowNumber(window);
        d.title = trimmedTitle(axString(accessibility_.copyAttributeValue(window, kAXTitle)));
        // A window without a frame is still listed, with its size left at the default.
        if (auto f = frame(window)) d.size = f->size;
        descriptors.push_back(std::move(d));
    }
    return descriptors;
}

std::optional<AXElement> AccessibilityOperations::findAXWindow(std::int64_t windowId, int pid,
                                                               const std::optional<std::string>& title,
                                                               const std::optional<Rect>& bounds) {
    auto windows =
        axElements(accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), kAXWindows));
    if (!windows) return std::nullopt;
    // Windows that carry another valid number are someone else; the rest are candidates.
    std::vector<AXElement> unnumbered;
    for (auto window : *windows) {
        auto number = windowNumber(window);
        // An empty number never equals windowId, so a window without a valid one goes on to the
        // candidates.
        if (number == windowId) return window;
        if (!number) unnumbered.push_back(window);
    }
    if (auto wanted = trimmedTitle(title)) {
        // A title that matches nothing does not end the search; the size is tried next if bounds
        // were given.
        if (auto byTitle = findByTitle(unnumbered, *wanted, bounds)) return byTitle;
    }
    if (!bounds) return std::nullopt;
    return findBySize(unnumbered, *bounds);
}

// The first window with the title, or among several the one closest in size (a later one only when
// strictly closer; windows without a frame are passed over). No tolerance: the title decides.
std::optional<AXElement> AccessibilityOperations::findByTitle(const std::vector<AXElement>& candidates,
                                                              const std::string& title,
                                                              const std::optional<Rect>& bounds) {
    std::optional<AXElement> best;
    double bestDistance = INFINITY;
    for (auto candidate : candidates) {
        if (trimmedTitle(axString(accessibility_.copyAttributeValue(candidate, kAXTitle))) != title) continue;
        if (!bounds) return candidate;
        auto f = frame(candidate);
        // The first match is kept even without a frame; its distance then stays infinite, so a
        // later match with a measurable size replaces it.
        if (!best) {
            best = candidate;
            if (f) bestDistance = sizeDistance(*f, *bounds);
        } else if (f && sizeDistance(*f, *bounds) < bestDistance) {
            best = candidate;
            bestDistance = sizeDistance(*f, *bounds);
        }
    }
    return best;
}

std::optional<AXElement> AccessibilityOperations::findBySize(const std::vector<AXElement>& candidates,
                                                             const Rect& bounds) {
    std::optional<AXElement> best;
    double bestDistance = 0;
    for (auto candidate : candidates) {
        auto f = frame(candidate);
        if (!f) continue;
        if (double d = sizeDistance(*f, bounds); !best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Only the closest window is held to the tolerance: a distance of 50 is accepted, 70 is not,
    // and exactly 64 still is. Among equals the first wins, because a replacement must be strictly
    // closer.
    if (best && bestDistance <= kSizeMatchTolerance) return best;
    return std::nullopt;
}

bool AccessibilityOperations::setAXMinimized(AXElement window, bool minimized) {
    if (accessibility_.setAttributeValue(window, kAXMinimized, AXValue{minimized}) == kAXErrorSuccess)
        return true;
    // The minimize button is a second way to minimize only; a failed restore returns false.
    return minimized && minimizeWindow(window);
}

bool AccessibilityOperations::minimizeWindow(AXElement window) {
    return pressButton(window, kAXMinimizeButton, false);
}

bool AccessibilityOperations::pressCloseButton(AXElement window) {
    return pressButton(window, kAXCloseButton, true);
}

bool AccessibilityOperations::pressButton(AXElement window, const char* buttonAttribute, bool logFailure) {
    auto read = accessibility_.copyAttributeValue(window, buttonAttribute);
    auto button = axElement(read);
    if (!button) {
        // Only a missing close button is logged; a press that fails shows in the return value
        // alone.
        if (logFailure) logger_.debug(fmt::format("Close window failed (buttonResult: {})", read.error));
        return false;
    }
    return accessibility_.performAction(*button, kAXPress) == kAXErrorSuccess;
}

bool AccessibilityOperations::isWindowFocused(AXElement window) {
    // Comparing with true also sends an unreadable main attribute on to the focused one.
    if (readBool(window, kAXMain) == true) return true;
    return readBool(window, kAXFocused).value_or(false);
}

bool AccessibilityOperations::isFocusedWindowOfApp(AXElement window, int pid) {
    auto focused = axElement(
        accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), kAXFocusedWindow));
    if (!focused) return false;
    if (*focused == window) return true;
    // Elements that compare unequal are still taken as the same window when their window numbers
    // agree; an element without a valid number is represented by its hash. The cast brings both to
    // one unsigned type.
    auto identity = [this](AXElement e) {
        auto n = windowNumber(e);
        return n ? static_cast<std::uint64_t>(*n) : e.hash();
    };
    return identity(*focused) == identity(window);
}

}  // namespace qvt
