// TaskbarPins: pinning and unpinning an application on the taskbar, for the bridge's pin requests and
// the taskbar menus' pin rows alike. Each change is stored, then the taskbar publishes its fresh list.
//
//   TaskbarPins pins({.apps = apps, .items = items});
//   ActionOutcome outcome = pins.pin(JSONValue::Object{{"bundleId", "com.apple.Safari"}});
//
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>

#include "app/ActionOutcome.h"
#include "app/TaskbarItemsModel.h"
#include "foundation/json/JSONValue.h"
#include "taskbar/apps/TaskbarAppProvider.h"

namespace qvt {

class TaskbarPins {
public:
    using Payload = std::optional<JSONValue::Object>;

    struct Dependencies {
        std::shared_ptr<TaskbarAppProvider> apps;
        TaskbarItemsModel& items;
    };

    explicit TaskbarPins(Dependencies dependencies) : apps_(std::move(dependencies.apps)), items_(dependencies.items) {}

    // {"bundleId", "path"?}: answers the taskbar's fresh list.
    ActionOutcome pin(const Payload& payload);
    // {"bundleId"}: answers the taskbar's fresh list.
    ActionOutcome unpin(const Payload& payload);

private:
    std::shared_ptr<TaskbarAppProvider> apps_;
    TaskbarItemsModel& items_;
};

}  // namespace qvt
