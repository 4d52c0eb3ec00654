#include "app/StartRequestHandlers.h"

#include <cmath>
#include <optional>
#include <string>

namespace qvt {

namespace {

// The number under the key with its fraction dropped (toward zero), or nothing when the key is
// missing, holds another type, or a number that is not finite or does not fit a signed 64-bit integer.
std::optional<std::int64_t> truncatedNumber(const std::optional<JSONValue::Object>& payload,
                                            const char* key) {
    if (!payload) return std::nullopt;
    auto it = payload->find(key);
    if (it == payload->end()) return std::nullopt;
    auto number = it->second.asNumber();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    double whole = std::trunc(*number);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

}  // namespace

StartRequestHandlers::StartRequestHandlers(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

void StartRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("start.apps", *this, &StartRequestHandlers::handleStartApps);
}

JSONValue::Object StartRequestHandlers::startAppPayload(const TaskbarApp& app) {
    return {
        {"bundleId", app.bundleIdentifier}, {"name", app.name}, {"path", app.path}, {"icon", app.iconBase64}};
}

BridgeResponse StartRequestHandlers::handleStartApps(const BridgeCall& call) {
    auto provider = dependencies_.provider();
    provider->refreshIndexIfNeeded([weak = weakFactory_.weakPtr()] {
        if (auto self = weak.lock(); self && self->dependencies_.onIndexBuilt) self->dependencies_.onIndexBuilt();
    });
    std::optional<std::string> query;
    if (call.payload) {
        auto it = call.payload->find("query");
        if (it != call.payload->end()) {
            if (const auto* text = it->second.asString()) query = *text;
        }
    }
    auto offset = std::max<std::int64_t>(truncatedNumber(call.payload, "offset").value_or(0), 0);
    auto limit = std::max<std::int64_t>(truncatedNumber(call.payload, "limit").value_or(kDefaultLimit), 1);
    auto page = provider->search(query, offset, limit);
    JSONValue::Array apps;
    apps.reserve(page.apps.size());
    for (const auto& app : page.apps) apps.emplace_back(startAppPayload(app));
    return call.succeed({{"apps", std::move(apps)},
                         {"total", static_cast<double>(page.total)},
                         {"isIndexing", page.isIndexing}});
}

}  // namespace qvt
