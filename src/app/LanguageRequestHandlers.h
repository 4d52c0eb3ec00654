// LanguageRequestHandlers: the input-source requests of the bridge, "language.sources" and
// "language.select".
//
//   LanguageRequestHandlers language({.provider = *languageProvider, .events = app});
//   language.registerRows(table);
//
// A successful switch is also published as "language.sourcesChanged", so every taskbar's
// indicator follows it. Thread affinity: main queue only.
#pragma once

#include "app/AppEvents.h"
#include "app/BridgeCall.h"
#include "app/BridgeMethodTable.h"
#include "foundation/bridge/BridgeResponse.h"
#include "services/input/LanguageInputSourceProvider.h"

namespace qvt {

class LanguageRequestHandlers {
public:
    struct Dependencies {
        LanguageInputSourceProvider& provider;
        AppEvents& events;
    };

    explicit LanguageRequestHandlers(Dependencies dependencies) : dependencies_(dependencies) {}

    void registerRows(BridgeMethodTable& table);

    // "language.sources": the input-source payload.
    BridgeResponse handleLanguageSources(const BridgeCall& call);
    // "language.select" {"id"}: the input-source payload after the switch.
    BridgeResponse handleLanguageSelect(const BridgeCall& call);

private:
    Dependencies dependencies_;
};

}  // namespace qvt
