// SimWindowServer: the simulated Mac's window server, answering event access from SimPrivacy.
//
//   mac.privacy.grant(PrivacyService::listenEvent);
//   EXPECT_TRUE(mac.windowServer.preflightListenEventAccess());
#pragma once

#include "platform/WindowServer.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimWindowServer final : public WindowServer {
public:
    explicit SimWindowServer(SimPrivacy& privacy) : privacy_(privacy) {}

    bool preflightListenEventAccess() override { return privacy_.isGranted(PrivacyService::listenEvent); }
    bool requestListenEventAccess() override { return request(PrivacyService::listenEvent); }
    bool preflightPostEventAccess() override { return privacy_.isGranted(PrivacyService::postEvent); }
    bool requestPostEventAccess() override { return request(PrivacyService::postEvent); }

private:
    // The dialog only points the user at System Settings, so the answer is the access as it stands.
    bool request(PrivacyService service) {
        bool granted = privacy_.isGranted(service);
        if (!granted) privacy_.recordPrompt(service);
        return granted;
    }

    SimPrivacy& privacy_;
};

}  // namespace qvt::sim
