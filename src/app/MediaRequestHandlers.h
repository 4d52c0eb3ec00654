// MediaRequestHandlers: the media requests of the bridge, "media.nowPlaying" and "media.command".
//
//   MediaRequestHandlers media({.makeProvider = [&] { return NowPlayingProvider::create(...); },
//                               .isEnabled = [&] { return switches.isNowPlayingEnabled; }});
//   media.registerRows(table);
//
// The provider is made on the first request and kept. Both requests answer later, once the provider
// has read the state (its waits are bounded and never block the main queue); with the feature
// switched off they answer at once with the unavailable payload.
// Thread affinity: main queue only.
#pragma once

#include <functional>
#include <memory>

#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeReply.h"
#include "services/media/NowPlayingProvider.h"

namespace qvt {

class MediaRequestHandlers {
public:
    struct Dependencies {
        std::function<std::shared_ptr<NowPlayingProvider>()> makeProvider;
        std::function<bool()> isEnabled;
    };

    explicit MediaRequestHandlers(Dependencies dependencies);

    void registerRows(BridgeMethodTable& table);

    // "media.nowPlaying": the now-playing payload, or the unavailable one.
    void handleMediaNowPlaying(const BridgeCall& call, BridgeReply reply);
    // "media.command" {"command": "playPause" | "next" | "previous", "source"?}: the state after it.
    void handleMediaCommand(const BridgeCall& call, BridgeReply reply);

private:
    NowPlayingProvider& provider();
    NowPlayingProvider::Completion answerWith(BridgeReply reply);

    Dependencies dependencies_;
    std::shared_ptr<NowPlayingProvider> provider_;
};

}  // namespace qvt
