/*
 * Pairs an application snapshot with a window list and sends both to the pages as one event. The
 * change callbacks, the pin path and the icon path all end in publish(), which records what it
 * sends, so later comparisons start from what the pages last got. answer() records the
 * applications too but sends nothing, since its caller carries the payload back.
 */
#include "app/TaskbarItemsModel.h"

#include <algorithm>
#include <utility>

#include "app/TaskbarItemsPayload.h"

namespace qvt {

TaskbarItemsModel::TaskbarItemsModel(Dependencies d)
    : apps_(std::move(d.apps)), readWindows_(std::move(d.readWindows)), bridge_(std::move(d.bridge)) {}

void TaskbarItemsModel::appsDidChange(const TaskbarAppSnapshot& snapshot) {
    publish(snapshot, currentWindows());
}

void TaskbarItemsModel::windowsDidChange(const TaskbarWindowSnapshot& snapshot) {
    // Checked before publish() does so that no application snapshot is taken when nothing can go
    // out.
    if (!bridge_()) return;
    publish(apps_->snapshot(), snapshot);
}

JSONValue::Object TaskbarItemsModel::publishFresh() {
    TaskbarAppSnapshot snapshot = apps_->snapshot();
    std::optional<TaskbarWindowSnapshot> windows = currentWindows();
    publish(snapshot, windows);
    // Built from the same two values as the event, so the answer and the event agree, and built
    // here because publish() stops early without a bridge.
    return taskbarItemsPayload(snapshot, windows);
}

JSONValue::Object TaskbarItemsModel::answer(bool withWindows) {
    TaskbarAppSnapshot snapshot = apps_->snapshot();
    std::optional<TaskbarWindowSnapshot> windows;
    if (withWindows) windows = currentWindows();
    apps_->notePublished(snapshot);
    return taskbarItemsPayload(snapshot, windows);
}

void TaskbarItemsModel::republishForChangedIcons(const std::set<std::string>& paths) {
    const auto& last = apps_->lastSnapshot();
    auto showsAnyPath = [&](const std::vector<TaskbarApp>& apps) {
        return std::any_of(apps.begin(), apps.end(),
                           [&](const TaskbarApp& app) { return paths.count(app.path) > 0; });
    };
    // Before the taskbar was first answered or published it shows no icon that could be stale; it
    // gets every icon with its first list.
    if (!last || (!showsAnyPath(last->pinned) && !showsAnyPath(last->running))) return;
    TaskbarAppSnapshot fresh = apps_->snapshot();
    // An icon path can be reported as changed while the snapshot compares equal; the pages then
    // get no event.
    if (last == fresh) return;
    publish(fresh, currentWindows());
}

TaskbarAppSnapshot TaskbarItemsModel::appsAsShown() {
    const auto& last = apps_->lastSnapshot();
    return last ? *last : apps_->snapshot();
}

std::optional<TaskbarWindowSnapshot> TaskbarItemsModel::currentWindows() {
    // A kept list wins over the reader, so readWindows_ is asked only until a first list is there.
    if (lastWindows_) return lastWindows_;
    auto current = readWindows_ ? readWindows_() : std::nullopt;
    if (current) lastWindows_ = current;
    return current;
}

void TaskbarItemsModel::publish(const TaskbarAppSnapshot& apps,
                                const std::optional<TaskbarWindowSnapshot>& windows) {
    std::shared_ptr<WebUIBridge> bridge = bridge_();
    if (!bridge) return;
    apps_->notePublished(apps);
    // An absent list leaves the kept one in place instead of erasing it.
    if (windows) lastWindows_ = windows;
    bridge->broadcastEvent("taskbar.itemsChanged", taskbarItemsPayload(apps, windows));
}

}  // namespace qvt
