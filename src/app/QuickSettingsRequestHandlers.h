// QuickSettingsRequestHandlers: the quick-settings requests of the bridge, "quickSettings.state" and
// the six that change a setting, with the JSON form of the state they answer.
//
//   QuickSettingsRequestHandlers quickSettings({.provider = provider, .events = app});
//   quickSettings.registerRows(table);
//
// A setter answers the fresh state whether its change took effect or not, and only a change that
// took effect is broadcast as "quickSettings.stateChanged". Requests that concern a display use the
// display of the requesting web view's window. Thread affinity: main queue only.
#pragma once

#include <memory>

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "app/CoordinatorAccess.h"
#include "foundation/bridge/BridgeResponse.h"
#include "foundation/json/JSONValue.h"
#include "services/quicksettings/QuickSettingsProvider.h"

namespace qvt {

class QuickSettingsRequestHandlers {
public:
    struct Dependencies {
        std::shared_ptr<QuickSettingsProvider> provider;
        AppEvents& events;
        // The window coordinator, for the requests that use panels.
        CoordinatorAccess coordinator;
    };

    explicit QuickSettingsRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    BridgeResponse handleQuickSettingsState(const BridgeCall& call);
    BridgeResponse handleQuickSettingsSetVolume(const BridgeCall& call);
    BridgeResponse handleQuickSettingsSetBrightness(const BridgeCall& call);
    BridgeResponse handleQuickSettingsSetWifiPower(const BridgeCall& call);
    BridgeResponse handleQuickSettingsSetBluetoothPower(const BridgeCall& call);
    BridgeResponse handleQuickSettingsSetFocus(const BridgeCall& call);
    BridgeResponse handleQuickSettingsToggleNightShift(const BridgeCall& call);

    // The state JSON: all 27 keys, an absent reading as null.
    static JSONValue::Object quickSettingsStatePayload(const QuickSettingsSnapshot& snapshot);

private:
    std::optional<std::uint32_t> displayOf(const BridgeCall& call) const;
    BridgeResponse answer(const BridgeCall& call, bool changed, QuickSettingsSnapshot snapshot,
                          const char* failure);

    std::shared_ptr<QuickSettingsProvider> provider_;
    CoordinatorAccess coordinator_;
    AppEvents& events_;
};

}  // namespace qvt
