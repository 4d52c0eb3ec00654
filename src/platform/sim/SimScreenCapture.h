// SimScreenCapture: the simulated Mac's screen capture, answering access from SimPrivacy.
//
//   mac.privacy.grant(PrivacyService::screenCapture);
//   EXPECT_TRUE(mac.screenCapture.preflightAccess());
#pragma once

#include "platform/ScreenCapture.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimScreenCapture final : public ScreenCapture {
public:
    explicit SimScreenCapture(SimPrivacy& privacy) : privacy_(privacy) {}

    bool preflightAccess() override { return privacy_.isGranted(PrivacyService::screenCapture); }
    bool requestAccess() override {
        bool granted = privacy_.isGranted(PrivacyService::screenCapture);
        if (!granted) privacy_.recordPrompt(PrivacyService::screenCapture);
        return granted;
    }

private:
    SimPrivacy& privacy_;
};

}  // namespace qvt::sim
