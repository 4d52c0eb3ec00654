/*
 * Turns the taskbar's snapshots into the JSON object its pages draw from, and tells by the URL
 * whether a web view is one of those pages. Neither function keeps state.
 */
#include "app/TaskbarItemsPayload.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace qvt {

JSONValue::Object taskbarItemsPayload(const TaskbarAppSnapshot& apps,
                                      const std::optional<TaskbarWindowSnapshot>& windows) {
    JSONValue::Object payload{
        {"pinned", taskbarAppListPayload(apps.pinned)},
        {"running", taskbarAppListPayload(apps.running)},
        {"activeBundleId", apps.activeBundleId ? JSONValue(*apps.activeBundleId) : JSONValue(nullptr)},
    };
    if (windows) payload.emplace("windows", taskbarWindowListPayload(*windows));
    return payload;
}

bool isTaskbarWebView(const WebView* webView) {
    if (!webView) return false;
    auto url = webView->url();
    if (!url) return false;
    auto hash = url->find('#');
    if (hash == std::string::npos) return false;
    // The whole fragment must match: "#/taskbarOverflow/" is trimmed and lowered to
    // "taskbaroverflow" and counts, while "#/taskbar/x" becomes "taskbar/x" and does not. The view
    // points into `url`, which has to outlive it.
    std::string_view fragment = std::string_view(*url).substr(hash + 1);
    while (!fragment.empty() && fragment.front() == '/') fragment.remove_prefix(1);
    while (!fragment.empty() && fragment.back() == '/') fragment.remove_suffix(1);
    std::string route(fragment);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char holds for non-ASCII bytes.
    std::transform(route.begin(), route.end(), route.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 3> kTaskbarRoutes = {"taskbar", "taskbaroverflow",
                                                                "taskbarappwindows"};
    return std::find(kTaskbarRoutes.begin(), kTaskbarRoutes.end(), route) != kTaskbarRoutes.end();
}

}  // namespace qvt
