// TaskbarItemsPayload: the one payload from which the taskbar draws its buttons, the answer of
// "taskbar.items" and the pin requests and the payload of "taskbar.itemsChanged".
//
//   auto payload = taskbarItemsPayload(apps, windows);   // {"pinned", "running", "activeBundleId",
//   "windows"} if (isTaskbarWebView(call.webView.get())) ...        // "#/taskbar", "#/taskbarOverflow", ...
//
// "activeBundleId" is null when no application is frontmost; "windows" is left out when there is
// no window list (without Accessibility trust) and an empty array when the list is empty.
// Plain functions; no thread affinity.
#pragma once

#include <optional>

#include "foundation/json/JSONValue.h"
#include "platform/WebView.h"
#include "taskbar/apps/TaskbarApp.h"
#include "taskbar/windows/TaskbarWindowItem.h"

namespace qvt {

JSONValue::Object taskbarItemsPayload(const TaskbarAppSnapshot& apps,
                                      const std::optional<TaskbarWindowSnapshot>& windows);

// True when the web view shows one of the taskbar's routes (its URL's fragment, "/" trimmed from
// both ends and compared without letter case, is "taskbar", "taskbaroverflow" or "taskbarappwindows").
bool isTaskbarWebView(const WebView* webView);

}  // namespace qvt
