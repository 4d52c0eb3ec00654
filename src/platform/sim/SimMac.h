// SimMac: the simulated Mac, one coherent model behind every port, driven by tests in virtual time.
//
//   sim::SimMac mac;
//   SettingsStore store(mac.preferences, mac.bundles, mac.log);
//   auto path = mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client"});
//   mac.workspace.launchApp("com.spotify.client");
//   mac.privacy.grant(sim::PrivacyService::accessibility);
//   mac.files.denyReading(mac.files.homeDirectory() + "/Library");
//   mac.runtime.advance(0.75);
//
// Each port's simulated adapter is a public member so tests reach its controls directly; the
// adapters share state rather than keeping their own (the privacy database answers every port's
// access checks, bundles and images read the simulated disk, AppleScript launches applications
// in the workspace). `platform()` bundles them for code that takes the whole set. The system tools
// of the simulated machine act on it: "/usr/bin/killall Dock" restarts `dock`.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/CapturingLog.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppleScript.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimImages.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimProcesses.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSystemSettings.h"
#include "platform/sim/SimWebViews.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

class SimMac {
public:
    SimMac();
    SimMac(const SimMac&) = delete;
    SimMac& operator=(const SimMac&) = delete;

    Platform platform() {
        return Platform{runtime,       log,      preferences, bundles,       webViews,
                        processes,     files,    workspace,   accessibility, windowServer,
                        screenCapture, calendar, appleScript, images,        screens,
                        panels,        alerts,   system.host, system.host,   system.controls()};
    }

    SimRuntime runtime;
    CapturingLog log;
    MemoryPreferences preferences;
    SimPrivacy privacy;
    SimFileSystem files{privacy};
    SimBundles bundles{files};
    SimWebViews webViews;
    SimProcesses processes;
    SimDock dock{preferences};
    SimWorkspace workspace{files};
    SimAccessibility accessibility{privacy};
    SimWindowServer windowServer{privacy};
    SimScreenCapture screenCapture{privacy};
    SimCalendar calendar{privacy, runtime};
    SimAppleScript appleScript{privacy, workspace};
    SimImages images{files};
    SimScreens screens{runtime};
    SimPanels panels{runtime, screens, files};
    SimAlerts alerts;
    // Audio, displays, radios, Night Shift, Focus, power, statistics, firewall and screen lock.
    SimSystemSettings system{workspace, processes};

private:
    void installSystemTools();
};

}  // namespace qvt::sim
