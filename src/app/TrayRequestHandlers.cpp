#include "app/TrayRequestHandlers.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "app/PayloadReaders.h"

namespace qvt {

namespace {

std::optional<TrayTarget> trayTarget(const Payload& payload) {
    Result<std::string> raw = requireString(payload, "target");
    if (!raw) return std::nullopt;
    if (*raw == "visible") return TrayTarget::visible;
    if (*raw == "overflow") return TrayTarget::overflow;
    return std::nullopt;
}

// A number with its fraction dropped, raised to 0 when negative; anything else (no number, or one
// that is not finite or lies outside the 64-bit range) counts as 0.
std::int64_t targetIndex(const Payload& payload) {
    if (!payload) return 0;
    auto found = payload->find("targetIndex");
    auto number = found != payload->end() ? found->second.asNumber() : std::nullopt;
    if (!number || !std::isfinite(*number) || *number >= 9223372036854775808.0) return 0;
    return *number <= 0 ? 0 : static_cast<std::int64_t>(*number);
}

JSONValue::Array trayAppsPayload(const std::vector<TrayApp>& apps) {
    JSONValue::Array items;
    items.reserve(apps.size());
    for (const TrayApp& app : apps) items.emplace_back(TrayRequestHandlers::trayAppPayload(app));
    return items;
}

}  // namespace

void TrayRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("tray.items", *this, &TrayRequestHandlers::handleTrayItems);
    table.bind("tray.reorder", *this, &TrayRequestHandlers::handleTrayReorder);
}

JSONValue::Object TrayRequestHandlers::trayAppPayload(const TrayApp& app) {
    return {
        {"bundleId", app.bundleIdentifier}, {"name", app.name}, {"path", app.path}, {"icon", app.iconBase64}};
}

JSONValue::Object TrayRequestHandlers::trayItemsPayload(const TrayAppSnapshot& snapshot) {
    return {{"visible", trayAppsPayload(snapshot.visible)}, {"overflow", trayAppsPayload(snapshot.overflow)}};
}

BridgeResponse TrayRequestHandlers::handleTrayItems(const BridgeCall& call) {
    TrayAppSnapshot snapshot = d_.provider.currentSnapshot();
    d_.events.rememberTrayItems(snapshot);
    return call.succeed(trayItemsPayload(snapshot));
}

BridgeResponse TrayRequestHandlers::handleTrayReorder(const BridgeCall& call) {
    Result<std::string> bundleId = requireString(call.payload, "bundleId");
    if (!bundleId) return call.fail("invalid_payload", "Missing bundleId");
    std::optional<TrayTarget> target = trayTarget(call.payload);
    if (!target) return call.fail("invalid_payload", "Missing target");
    // The index is a place among the icons the web application shows, so the move is made against
    // the arrangement it sees.
    TrayAppSnapshot shown = d_.provider.currentSnapshot();
    d_.provider.layoutStore().moveItem(*bundleId, *target, targetIndex(call.payload), shown);
    TrayAppSnapshot moved = d_.provider.snapshotToPublish();
    d_.events.publishTrayItems(moved);
    return call.succeed(trayItemsPayload(moved));
}

}  // namespace qvt
