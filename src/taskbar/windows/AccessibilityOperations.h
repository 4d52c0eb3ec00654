// AccessibilityOperations: what the window list and the window actions read and do through
// Accessibility, in their terms: an element's window number and frame, the descriptors of an
// application's windows, finding the element of a window-server window, focus tests, minimising
// and pressing the close button.
//
//   AccessibilityOperations ax(accessibility, logger);
//   if (auto descriptors = ax.windowDescriptors(pid)) ...
//   auto element = ax.findAXWindow(windowId, pid, title, bounds);
//
// Thread affinity: any thread, as the port's; callers decide which steps run on the main queue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Log.h"
#include "taskbar/windows/WindowListTypes.h"

namespace qvt {

class AccessibilityOperations {
public:
    AccessibilityOperations(Accessibility& accessibility, const Logger& logger)
        : accessibility_(accessibility), logger_(logger) {}

    Accessibility& port() { return accessibility_; }

    // "AXWindowNumber", only when it is a valid window number.
    std::optional<std::int64_t> windowNumber(AXElement element);
    // "AXPosition" and "AXSize", only when both read.
    std::optional<Rect> frame(AXElement element);
    std::optional<bool> readBool(AXElement element, const std::string& attribute);

    // The application's windows as descriptors; nothing when "AXWindows" can't be read.
    std::optional<std::vector<AXWindowDescriptor>> windowDescriptors(int pid);

    // The element of the window: by number, else by title (closest size among equals), else by
    // size within tolerance.
    std::optional<AXElement> findAXWindow(std::int64_t windowId, int pid,
                                          const std::optional<std::string>& title,
                                          const std::optional<Rect>& bounds);

    // Sets "AXMinimized"; minimising falls back to the minimise button.
    bool setAXMinimized(AXElement window, bool minimized);
    bool minimizeWindow(AXElement window);
    bool pressCloseButton(AXElement window);
    // "AXMain" when it reads true, else "AXFocused".
    bool isWindowFocused(AXElement window);
    // Whether the application's "AXFocusedWindow" is this window.
    bool isFocusedWindowOfApp(AXElement window, int pid);

private:
    std::optional<AXElement> findByTitle(const std::vector<AXElement>& candidates, const std::string& title,
                                         const std::optional<Rect>& bounds);
    std::optional<AXElement> findBySize(const std::vector<AXElement>& candidates, const Rect& bounds);
    bool pressButton(AXElement window, const char* buttonAttribute, bool logFailure);

    Accessibility& accessibility_;
    Logger logger_;
};

}  // namespace qvt
