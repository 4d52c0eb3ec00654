// Reads arbitrary bytes as what the Dock's preferences hold: after a first byte that chooses, either
// the stored override state (as its data) or the property list of the Dock's kept tiles. Neither
// reader may fail in any other way than refusing the value; an override state once stored is stored
// again the same, and every tile kept names an application once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/plist/PlistCodec.h"
#include "platform/sim/SimMac.h"
#include "services/dock/DockOverrideState.h"
#include "taskbar/apps/DockPersistentApps.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void readOverrideState(std::string_view bytes) {
    auto state = qvt::DockOverrideState::decode(qvt::PlistValue::data({bytes.begin(), bytes.end()}));
    if (!state) return;
    auto stored = state->encode();
    if (!stored) return;  // a delay that is not finite cannot be stored
    // An absent field and its default may read differently, but what is stored stays as stored.
    auto again = qvt::DockOverrideState::decode(*stored);
    check(again.ok());
    auto storedAgain = again->encode();
    check(storedAgain && *storedAgain == *stored);
}

qvt::sim::SimMac& mac() {
    static auto* simulated = [] {
        auto* made = new qvt::sim::SimMac();
        (void)made->workspace.installApp({.name = "Safari", .bundleIdentifier = "com.apple.Safari"});
        return made;
    }();
    return *simulated;
}

void readTiles(std::string_view bytes) {
    auto tiles = qvt::PlistCodec::decode(bytes);
    if (!tiles) return;
    auto& simulated = mac();
    check(simulated.preferences
              .setValue(qvt::kDockPreferencesDomain, qvt::kDockPersistentAppsKey, std::move(*tiles))
              .ok());
    auto dock = qvt::readDockPersistentApps(simulated.preferences, simulated.workspace, simulated.bundles);
    std::set<std::string> identifiers;
    for (const auto& pin : dock.pins) check(identifiers.insert(pin.bundleIdentifier).second);
    if (auto path = qvt::dockLocationPath(bytes)) check(!path->empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        readOverrideState(bytes);
    } else {
        readTiles(bytes);
    }
    return 0;
}
