// TaskbarItemsModel: the taskbar's applications and windows as the pages were last shown them, and
// the one place that tells the pages when they change ("taskbar.itemsChanged").
//
//   TaskbarItemsModel items({.apps = taskbarApps, .readWindows = [&] { return list->currentSnapshot(); },
//                            .bridge = [&] { return bridge; }});
//   apps->start([&](const TaskbarAppSnapshot& s) { items.appsDidChange(s); });
//   JSONValue::Object answer = items.publishFresh();        // after a change of the pins
//
// The application list's changes come with their snapshot and are published with the window list
// as last delivered; the window list's changes are published with a fresh application snapshot.
// What was published or answered is kept: the application snapshot as the application provider's
// last (its changes are told against it), the window list here. An icon change republishes only
// when a shown application uses a changed icon and what the taskbar would show is different.
//
// Events go out only while the bridge exists; without one nothing is published or kept.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/bridge/WebUIBridge.h"
#include "foundation/json/JSONValue.h"
#include "taskbar/apps/TaskbarAppProvider.h"
#include "taskbar/windows/TaskbarWindowItem.h"

namespace qvt {

class TaskbarItemsModel {
public:
    struct Dependencies {
        std::shared_ptr<TaskbarAppProvider> apps;
        // The window list's current snapshot, without forcing a rebuild; nothing without one.
        std::function<std::optional<TaskbarWindowSnapshot>()> readWindows;
        // The bridge the events go out through, once there is one.
        std::function<std::shared_ptr<WebUIBridge>()> bridge;
    };

    explicit TaskbarItemsModel(Dependencies dependencies);

    // The application list's change callback: publishes the delivered snapshot.
    void appsDidChange(const TaskbarAppSnapshot& snapshot);
    // The window list's change callback: publishes the new list with a fresh application snapshot.
    void windowsDidChange(const TaskbarWindowSnapshot& snapshot);
    // After the pins changed: publishes a fresh application snapshot with the current window list
    // and answers the same payload (also without a bridge).
    JSONValue::Object publishFresh();
    // "taskbar.items": a fresh application snapshot, kept as shown, with the window list only when
    // `withWindows`; nothing is published.
    JSONValue::Object answer(bool withWindows);
    // Republishes when a shown application uses one of the icons and the taskbar would now show
    // something else.
    void republishForChangedIcons(const std::set<std::string>& paths);

    // The applications as last shown, else as they are now.
    TaskbarAppSnapshot appsAsShown();
    // The window list as the taskbar knows it now: the last delivered, else the list's own.
    std::optional<TaskbarWindowSnapshot> currentWindows();
    // The window list as last delivered; nothing before the first delivery.
    const std::optional<TaskbarWindowSnapshot>& lastWindowSnapshot() const { return lastWindows_; }

private:
    void publish(const TaskbarAppSnapshot& apps, const std::optional<TaskbarWindowSnapshot>& windows);

    std::shared_ptr<TaskbarAppProvider> apps_;
    std::function<std::optional<TaskbarWindowSnapshot>()> readWindows_;
    std::function<std::shared_ptr<WebUIBridge>()> bridge_;
    std::optional<TaskbarWindowSnapshot> lastWindows_;
};

}  // namespace qvt
