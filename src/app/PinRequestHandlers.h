// PinRequestHandlers: the taskbar's applications on the bridge: "taskbar.items" and the requests
// that pin, unpin and reorder applications, pick one to pin in an open panel, reset the pins to the
// Dock's and clear them.
//
//   PinRequestHandlers pins({.apps = taskbarApps, .panels = platform.panels, .items = taskbarItems});
//   pins.registerRows(table);
//
// Every change ends the same way: the taskbar items model publishes one fresh application snapshot
// and one reading of the window list as "taskbar.itemsChanged" to every web view, and the same
// payload is the answer. "taskbar.items" answers without publishing, with the window list only for the taskbar's
// own web views. A reorder's target index counts the buttons the taskbar shows, so pins whose
// application is missing for now keep their places around it. The open panel answers later,
// through the request's reply; the main queue never waits for the user.
//
// Thread affinity: main queue only.
#pragma once

#include <memory>
#include <optional>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/TaskbarItemsModel.h"
#include "app/TaskbarPins.h"
#include "foundation/bridge/BridgeReply.h"
#include "platform/Panels.h"
#include "taskbar/apps/TaskbarAppProvider.h"
#include "platform/WeakPtrFactory.h"

namespace qvt {

class PinRequestHandlers {
public:
    struct Dependencies {
        std::shared_ptr<TaskbarAppProvider> apps;
        Panels& panels;
        TaskbarItemsModel& items;
        TaskbarPins& pins;
    };

    static constexpr const char* pickerTitle = "Choose an app to pin";

    explicit PinRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleTaskbarItems(const BridgeCall& call);
    BridgeResponse handleTaskbarPin(const BridgeCall& call);
    void handleTaskbarPinPicker(const BridgeCall& call, BridgeReply reply);
    BridgeResponse handleTaskbarUnpin(const BridgeCall& call);
    BridgeResponse handleTaskbarReorder(const BridgeCall& call);
    BridgeResponse handleTaskbarPinsResetFromDock(const BridgeCall& call);
    BridgeResponse handleTaskbarPinsClear(const BridgeCall& call);

private:
    void pinPicked(const std::optional<std::string>& chosenPath, BridgeReply reply);
    std::int64_t storedIndexForButton(std::int64_t buttonIndex);

    std::shared_ptr<TaskbarAppProvider> apps_;
    Panels& panels_;
    TaskbarItemsModel& items_;
    TaskbarPins& pins_;
    // The open panel's completion does nothing once the area is gone.
    WeakPtrFactory<PinRequestHandlers> weakFactory_{this};
};

}  // namespace qvt
