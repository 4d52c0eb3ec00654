/*
 * Turns bridge requests into asynchronous provider calls whose completion owns the reply. Both
 * handlers test the feature switch first, so a request that arrives while it is off never makes
 * the provider. They then call provider() before answerWith(), which takes its weak reference from
 * the provider_ member that provider() fills. The completion translates each kind of result into
 * one success or failure answer.
 */
#include "app/MediaRequestHandlers.h"

#include "services/media/NowPlayingPayload.h"

namespace qvt {

MediaRequestHandlers::MediaRequestHandlers(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

void MediaRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("media.nowPlaying", *this, &MediaRequestHandlers::handleMediaNowPlaying);
    table.bind("media.command", *this, &MediaRequestHandlers::handleMediaCommand);
}

NowPlayingProvider& MediaRequestHandlers::provider() {
    if (!provider_) provider_ = dependencies_.makeProvider();
    return *provider_;
}

NowPlayingProvider::Completion MediaRequestHandlers::answerWith(BridgeReply reply) {
    std::weak_ptr<NowPlayingProvider> weakProvider = provider_;
    return [reply = std::move(reply), weakProvider](NowPlayingResult result) mutable {
        switch (result.kind) {
            case NowPlayingResult::Kind::snapshot: {
                // The completion holds the provider weakly, so a pending answer does not keep it
                // alive. If it is gone, or the snapshot already has its own appInfo, the fallback
                // is empty and the snapshot is still answered.
                auto provider = weakProvider.lock();
                auto fallback = provider && !result.snapshot->appInfo
                                    ? provider->appInfoForSource(result.snapshot->source)
                                    : std::nullopt;
                return std::move(reply).succeed(nowPlayingPayload(*result.snapshot, fallback));
            }
            case NowPlayingResult::Kind::permissionDenied: {
                JSONValue::Object detail{{"permission", std::string(rawValue(result.permission))}};
                if (result.permission == PermissionKind::automation)
                    return std::move(reply).fail("automation_denied", "Automation permission required",
                                                 detail);
                return std::move(reply).fail("permission_denied", "Permission required", detail);
            }
            case NowPlayingResult::Kind::failed:
                return std::move(reply).fail("now_playing_failed", result.message);
            case NowPlayingResult::Kind::empty:
                return std::move(reply).succeed(unavailableNowPlayingPayload());
        }
    };
}

void MediaRequestHandlers::handleMediaNowPlaying(const BridgeCall&, BridgeReply reply) {
    if (!dependencies_.isEnabled()) return std::move(reply).succeed(unavailableNowPlayingPayload());
    // Kept ahead of answerWith(): on the first request provider_ is null until this call, and a
    // weak pointer taken from null could never supply the fallback.
    auto& nowPlaying = provider();
    nowPlaying.snapshot(answerWith(std::move(reply)));
}

void MediaRequestHandlers::handleMediaCommand(const BridgeCall& call, BridgeReply reply) {
    if (!dependencies_.isEnabled()) return std::move(reply).succeed(unavailableNowPlayingPayload());
    auto text = [&](const char* key) -> const std::string* {
        if (!call.payload) return nullptr;
        auto* value = call.payload->count(key) ? call.payload->at(key).asString() : nullptr;
        return value;
    };
    auto* commandText = text("command");
    // An absent payload, a missing key, a non-string value and an unrecognized name all end as
    // nullopt and get the same error.
    auto command = commandText ? nowPlayingCommandFromRawValue(*commandText) : std::nullopt;
    if (!command) return std::move(reply).fail("invalid_payload", "Missing command");
    auto* sourceText = text("source");
    // Optional, unlike the command: a missing or unrecognized source is passed on as nullopt and
    // does not fail the request.
    auto source = sourceText ? nowPlayingSourceFromRawValue(*sourceText) : std::nullopt;
    auto& nowPlaying = provider();
    nowPlaying.perform(*command, source, answerWith(std::move(reply)));
}

}  // namespace qvt
