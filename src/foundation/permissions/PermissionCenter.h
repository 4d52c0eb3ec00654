// PermissionCenter: the status of the six privacy permissions, asking for them, and the System
// Settings pane of each.
//
//   auto permissions = PermissionCenter::create({runtime, log, preferences, accessibility, ...});
//   PermissionStatus now = permissions->status(PermissionKind::screenRecording);   // never asks
//   permissions->request(PermissionKind::calendar, [weak](PermissionStatus final) { ... });
//   permissions->openPrivacyPane(PermissionKind::fullDiskAccess);
//
// Every status is read from the platform each time, except Automation, which can only be learnt by
// sending an Apple event: the last result of that probe is kept in the user defaults under
// "permissions.automation.status". One centre serves the whole process; the composition root owns
// it and hands it down.
//
// `request` answers at once with the status known then and calls its completion, on the main
// queue, with the outcome: at once for most kinds; after the user has answered the system's dialog
// for an undecided calendar permission; and once the probe's Apple event is answered for
// Automation. The probe runs on a queue of its own because the platform blocks the sender while
// its consent dialog is up, and that must not freeze the panels.
//
// Thread affinity: main queue; `status`, `allStatuses` and `hasFullDiskAccess` may be called from
// any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/permissions/PermissionKind.h"
#include "foundation/permissions/PermissionStatus.h"
#include "platform/Accessibility.h"
#include "platform/Calendar.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace qvt {

class PermissionCenter : public std::enable_shared_from_this<PermissionCenter> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Preferences& preferences;
        Accessibility& accessibility;
        WindowServer& windowServer;
        ScreenCapture& screenCapture;
        Calendar& calendar;
        AppleScriptRunner& appleScript;
        Workspace& workspace;
        FileSystem& fileSystem;
    };
    using Completion = std::function<void(PermissionStatus)>;

    static constexpr std::string_view automationStatusKey = "permissions.automation.status";
    static constexpr std::string_view automationQueueLabel = "com.quorvantile.macos.permissions.automation";

    // The application the Automation probe talks to.
    struct AutomationTarget {
        std::string name;  // as AppleScript addresses it
        std::string bundleIdentifier;
    };

    static std::shared_ptr<PermissionCenter> create(Ports ports);

    PermissionStatus status(PermissionKind kind);
    PermissionStatus request(PermissionKind kind, Completion completion = {});
    std::map<PermissionKind, PermissionStatus> allStatuses();
    // Opens the kind's privacy section of System Settings; true when a pane was opened.
    bool openPrivacyPane(PermissionKind kind);
    bool hasFullDiskAccess();
    // Spotify or Music, preferring one that is running, or nothing when neither is installed.
    std::optional<AutomationTarget> automationTargetApp();

    // The calendar access in the centre's terms. Write-only access counts as denied: it cannot
    // read the events the calendar panel shows, and the user can only change it in System Settings.
    static PermissionStatus statusForCalendarAuthorization(CalendarAuthorization authorization);
    // "com.apple.preference.security?Privacy_" and the kind's section name.
    static std::string privacyPaneIdentifier(PermissionKind kind);

private:
    explicit PermissionCenter(Ports ports);

    PermissionStatus requestCalendarAccess(Completion completion);
    PermissionStatus probeAutomation(Completion completion);
    void finishAutomationProbe(const AppleScriptOutcome& outcome);
    PermissionStatus storedAutomationStatus();
    void storeAutomationStatus(PermissionStatus status);

    Ports ports_;
    Logger logger_;
    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<DispatchQueue> automationQueue_;
    bool isProbingAutomation_ = false;
    std::vector<Completion> automationWaiters_;
};

}  // namespace qvt
