// SimAccessibility: the simulated Mac's Accessibility API, answering trust from SimPrivacy.
//
//   mac.privacy.grant(PrivacyService::accessibility);
//   EXPECT_TRUE(mac.accessibility.isProcessTrusted(TrustPrompt::none));
#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimAccessibility final : public Accessibility {
public:
    explicit SimAccessibility(SimPrivacy& privacy) : privacy_(privacy) {}

    bool isProcessTrusted(TrustPrompt prompt) override {
        bool trusted = privacy_.isGranted(PrivacyService::accessibility);
        if (!trusted && prompt == TrustPrompt::promptIfNeeded)
            privacy_.recordPrompt(PrivacyService::accessibility);
        return trusted;
    }

private:
    SimPrivacy& privacy_;
};

}  // namespace qvt::sim
