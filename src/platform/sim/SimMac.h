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
// in the workspace, the window server and Accessibility show the desktop's windows of the
// workspace's applications). `platform()` bundles them for code that takes the whole set. The system tools
// of the simulated machine act on it: "/usr/bin/killall Dock" restarts `dock`, and "/usr/bin/open"
// launches and activates applications of the workspace.
#pragma once

#include "platform/DiskFileSystem.h"
#include "platform/Platform.h"
#include "platform/plist/CodecPropertyLists.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimAppleScript.h"
#include "platform/sim/SimBundles.h"
#include "platform/sim/SimCalendar.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDock.h"
#include "platform/sim/SimFileCatalog.h"
#include "platform/sim/SimFileEvents.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimImages.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimKeychain.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimMediaPlayers.h"
#include "platform/sim/SimMetadata.h"
#include "platform/sim/SimNetwork.h"
#include "platform/sim/SimNotificationCenter.h"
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
        return Platform{runtime,           log,           preferences,  bundles,     webViews,
                        processes,         files,         bundleFiles,  workspace,   accessibility,
                        windowServer,      screenCapture, calendar,     appleScript, images,
                        screens,           panels,        alerts,       network,     keychain,
                        children,          mediaPlayers,  inputSources, system.host, system.host,
                        system.controls(), metadata,      fileCatalog,  fileEvents,  propertyLists};
    }

    SimRuntime runtime;
    SimLog log;
    MemoryPreferences preferences;
    SimPrivacy privacy;
    SimFileSystem files{privacy};
    // The shell's own bundle is this machine's: the simulated Mac shows the real web application,
    // wherever its main bundle says it lies, without it being on the simulated disk.
    DiskFileSystem bundleFiles;
    SimBundles bundles{files};
    SimWebViews webViews;
    SimProcesses processes;
    SimDock dock{preferences};
    SimWorkspace workspace{files};
    SimDesktop desktop;
    SimAccessibility accessibility{privacy, desktop, workspace, runtime};
    SimWindowServer windowServer{privacy, desktop, workspace};
    SimMetadata metadata;
    SimScreenCapture screenCapture{privacy, desktop, workspace, runtime};
    SimCalendar calendar{privacy, runtime};
    SimAppleScript appleScript{privacy, workspace};
    SimImages images{files};
    SimScreens screens{runtime};
    SimPanels panels{runtime, screens, files};
    SimAlerts alerts;
    SimNetwork network{runtime};
    SimKeychain keychain;
    SimChildProcesses children{runtime};
    SimMediaPlayers mediaPlayers{appleScript};
    SimInputSources inputSources;
    SimFileCatalog fileCatalog{files};
    SimFileEvents fileEvents;
    CodecPropertyLists propertyLists;
    SimNotificationCenter notificationCenter{files, workspace, accessibility};

    // The media keys reach the simulated players.
    MediaKeys& mediaKeys() { return mediaPlayers; }
    // Audio, displays, radios, Night Shift, Focus, power, statistics, firewall and screen lock.
    SimSystemSettings system{workspace, processes};

private:
    void installSystemTools();
    void connectDesktop();
    Result<ProcessOutput> runOpenTool(const std::vector<std::string>& arguments);
    Result<ProcessOutput> openUnregisteredPath(const std::string& path);
};

}  // namespace qvt::sim
