// TaskbarPopupRequestHandlers: the taskbar's requests about its two popups: the overflow popup's
// height, the items that did not fit in the centre of the bar, and the popup that lists one
// application's windows with the windows it should show.
//
//   TaskbarPopupRequestHandlers popups(app);      // the events go out through the controller
//   popups.registerRows(table);
//
// Wrongly typed values count as missing and take their defaults; only a missing application and a
// question about a popup that is not open are errors. Thread affinity: main queue only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/CoordinatorAccess.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"

namespace qvt {

class TaskbarPopupRequestHandlers {
public:
    TaskbarPopupRequestHandlers(AppEvents& events, CoordinatorAccess coordinator)
        : events_(events), coordinator_(std::move(coordinator)) {}

    void registerRows(BridgeMethodTable& table);

    // "taskbar.overflow" {"open", "height"}: {"open", "height": the height kept}.
    BridgeResponse handleTaskbarOverflow(const BridgeCall& call);
    // "taskbar.centerOverflow.update" {"ids"}: {"ids": the strings kept, in order}.
    BridgeResponse handleTaskbarCenterOverflowUpdate(const BridgeCall& call);
    BridgeResponse handleTaskbarCenterOverflowSnapshot(const BridgeCall& call);
    // "taskbar.appWindows.open" {"bundleId", "windowIds"?, "anchor"?, "size"?}: opens the popup for
    // the application and answers {"bundleId", "windowIds"?, "frame"?}.
    BridgeResponse handleTaskbarAppWindowsOpen(const BridgeCall& call);
    // "taskbar.appWindows.context": {"bundleId", "windowIds" or null} while the popup is open.
    BridgeResponse handleTaskbarAppWindowsContext(const BridgeCall& call);

    // The window numbers of a "windowIds" value: its numbers with their fractions dropped, in order,
    // those above 0 only; nothing when none is left.
    static std::optional<std::vector<std::int64_t>> windowIdsOf(const JSONValue* value);

private:
    AppEvents& events_;
    CoordinatorAccess coordinator_;
};

}  // namespace qvt
