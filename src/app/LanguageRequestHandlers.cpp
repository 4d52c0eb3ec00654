/*
 * Answers both input-source requests within the call, with a payload built from a provider
 * snapshot taken at that moment.
 */
#include "app/LanguageRequestHandlers.h"

#include "services/media/NowPlayingPayload.h"

namespace qvt {

void LanguageRequestHandlers::registerRows(BridgeMethodTable& table) {
    table.bind("language.sources", *this, &LanguageRequestHandlers::handleLanguageSources);
    table.bind("language.select", *this, &LanguageRequestHandlers::handleLanguageSelect);
}

BridgeResponse LanguageRequestHandlers::handleLanguageSources(const BridgeCall& call) {
    return call.succeed(languageSourcesPayload(dependencies_.provider.snapshot()));
}

BridgeResponse LanguageRequestHandlers::handleLanguageSelect(const BridgeCall& call) {
    // Stays null for an absent payload, an absent key or a non-string value, so these share one
    // error.
    const std::string* id = nullptr;
    if (call.payload && call.payload->count("id")) id = call.payload->at("id").asString();
    if (!id) return call.fail("invalid_payload", "Missing id");
    if (!dependencies_.provider.selectSource(*id))
        return call.fail("selection_failed", "Unable to select input source");
    // Read after the switch and used for both the event and the answer, so the two carry the same
    // state.
    auto snapshot = dependencies_.provider.snapshot();
    dependencies_.events.publishLanguageSourcesChanged(snapshot);
    return call.succeed(languageSourcesPayload(snapshot));
}

}  // namespace qvt
