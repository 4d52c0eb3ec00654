/*
 * Works out where each privacy permission stands, asks for it and opens its settings pane, turning
 * the platform's replies into one PermissionStatus scale. status() reads a port directly, or for
 * Automation the result kept in the preferences. request() completes four kinds before it returns,
 * and hands calendar to requestCalendarAccess and Automation to probeAutomation. Those two may
 * finish later, in a main queue task that holds only a weak reference, so a centre destroyed
 * meanwhile drops the answer. The probe flag and the waiter list have no lock and depend on
 * request() running on the main queue.
 */
#include "foundation/permissions/PermissionCenter.h"

#include <algorithm>
#include <array>

#include "platform/PlistValue.h"

namespace qvt {

namespace {

// Paths below the container folder that hasFullDiskAccess builds. One readable file is enough, so
// the order only decides how many are tried.
constexpr std::array<std::string_view, 5> kNotificationDatabases = {"db2/db", "db3/db", "db4/db", "db5/db",
                                                                    "db/db"};

// openPrivacyPane tries these from first to last and stops at the first URL the workspace accepts.
constexpr std::array<std::string_view, 2> kSettingsSchemes = {"x-apple.systemsettings:",
                                                              "x-apple.systempreferences:"};

// The players the probe may talk to, in order of preference.
const std::array<PermissionCenter::AutomationTarget, 2>& automationCandidates() {
    static const std::array<PermissionCenter::AutomationTarget, 2> candidates = {{
        {"Spotify", "com.spotify.client"},
        {"Music", "com.apple.Music"},
    }};
    return candidates;
}

// A bool cannot tell "never asked" from "refused", so both come out as denied; only calendar and
// Automation can report notDetermined.
PermissionStatus grantedOrDenied(bool granted) {
    return granted ? PermissionStatus::granted : PermissionStatus::denied;
}

}  // namespace

// A shared_ptr has to own the centre: without one, weak_from_this() gives an empty pointer and
// every deferred calendar or Automation answer would be dropped. std::make_shared cannot reach the
// private constructor, hence the plain new.
std::shared_ptr<PermissionCenter> PermissionCenter::create(Ports ports) {
    return std::shared_ptr<PermissionCenter>(new PermissionCenter(ports));
}

// The ports are kept as references, so they must outlive the centre. The event store is made once
// here and serves every later calendar request.
PermissionCenter::PermissionCenter(Ports ports)
    : ports_(ports), logger_(ports.log, "PermissionCenter"), eventStore_(ports.calendar.makeEventStore()) {}

PermissionStatus PermissionCenter::statusForCalendarAuthorization(CalendarAuthorization authorization) {
    switch (authorization) {
        case CalendarAuthorization::notDetermined: return PermissionStatus::notDetermined;
        case CalendarAuthorization::restricted: return PermissionStatus::restricted;
        case CalendarAuthorization::denied: return PermissionStatus::denied;
        case CalendarAuthorization::fullAccess: return PermissionStatus::granted;
        case CalendarAuthorization::writeOnly: return PermissionStatus::denied;
        case CalendarAuthorization::other: return PermissionStatus::unsupported;
    }
    return PermissionStatus::unsupported;
}

// The section names are fixed by System Settings and differ from the kinds' raw values:
// inputMonitoring gives "com.apple.preference.security?Privacy_ListenEvent".
std::string PermissionCenter::privacyPaneIdentifier(PermissionKind kind) {
    std::string_view section;
    switch (kind) {
        case PermissionKind::accessibility: section = "Accessibility"; break;
        case PermissionKind::inputMonitoring: section = "ListenEvent"; break;
        case PermissionKind::screenRecording: section = "ScreenCapture"; break;
        case PermissionKind::calendar: section = "Calendars"; break;
        case PermissionKind::automation: section = "Automation"; break;
        case PermissionKind::fullDiskAccess: section = "AllFiles"; break;
    }
    return "com.apple.preference.security?Privacy_" + std::string(section);
}

PermissionStatus PermissionCenter::status(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::accessibility:
            // TrustPrompt::none and the preflight calls below only look; request() uses the
            // variants that may show a dialog.
            return grantedOrDenied(ports_.accessibility.isProcessTrusted(TrustPrompt::none));
        case PermissionKind::inputMonitoring:
            return grantedOrDenied(ports_.windowServer.preflightListenEventAccess());
        case PermissionKind::screenRecording: return grantedOrDenied(ports_.screenCapture.preflightAccess());
        case PermissionKind::calendar:
            return statusForCalendarAuthorization(ports_.calendar.authorizationStatusForEvents());
        case PermissionKind::automation: return storedAutomationStatus();
        case PermissionKind::fullDiskAccess: return grantedOrDenied(hasFullDiskAccess());
    }
    return PermissionStatus::unsupported;
}

std::map<PermissionKind, PermissionStatus> PermissionCenter::allStatuses() {
    std::map<PermissionKind, PermissionStatus> statuses;
    for (auto kind : kAllPermissionKinds) statuses[kind] = status(kind);
    return statuses;
}

PermissionStatus PermissionCenter::request(PermissionKind kind, Completion completion) {
    // Runs the completion before request() returns, so a caller must be ready for its callback to
    // fire inside the call. An empty completion is skipped, as calling it would throw.
    auto answer = [&](PermissionStatus status) {
        if (completion) completion(status);
        return status;
    };
    switch (kind) {
        case PermissionKind::accessibility:
            return answer(
                grantedOrDenied(ports_.accessibility.isProcessTrusted(TrustPrompt::promptIfNeeded)));
        case PermissionKind::inputMonitoring:
            return answer(grantedOrDenied(ports_.windowServer.requestListenEventAccess()));
        case PermissionKind::screenRecording:
            return answer(grantedOrDenied(ports_.screenCapture.requestAccess()));
        // The completion is moved away here and for Automation, so `answer` must not be used after
        // either call.
        case PermissionKind::calendar: return requestCalendarAccess(std::move(completion));
        case PermissionKind::automation: return probeAutomation(std::move(completion));
        case PermissionKind::fullDiskAccess:
            // Full Disk Access cannot be asked for, only granted by the user in its pane.
            openPrivacyPane(PermissionKind::fullDiskAccess);
            // Checked straight after the pane was asked for, without waiting for the user, so a
            // grant made there shows up only in a later status() call.
            return answer(grantedOrDenied(hasFullDiskAccess()));
    }
    return answer(PermissionStatus::unsupported);
}

bool PermissionCenter::openPrivacyPane(PermissionKind kind) {
    auto identifier = privacyPaneIdentifier(kind);
    // any_of stops at the first success, so the second scheme is tried only when openURL returns
    // false for the first, and at most one pane opens.
    return std::any_of(kSettingsSchemes.begin(), kSettingsSchemes.end(), [&](std::string_view scheme) {
        return ports_.workspace.openURL(std::string(scheme) + identifier);
    });
}

// Inferred from reading a file rather than asked of the platform: granted means at least one of
// the notification databases is readable. If none is, the result is false, whether the file is
// absent or access is barred.
bool PermissionCenter::hasFullDiskAccess() {
    auto container =
        ports_.fileSystem.homeDirectory() + "/Library/Group Containers/group.com.apple.usernoted/";
    return std::any_of(kNotificationDatabases.begin(), kNotificationDatabases.end(),
                       [&](std::string_view database) {
                           return ports_.fileSystem.isReadableFile(container + std::string(database));
                       });
}

PermissionStatus PermissionCenter::requestCalendarAccess(Completion completion) {
    auto authorization = ports_.calendar.authorizationStatusForEvents();
    // Only an undecided permission leads to a request; otherwise the existing decision is reported
    // at once, to the completion and to the caller.
    if (authorization != CalendarAuthorization::notDetermined) {
        auto status = statusForCalendarAuthorization(authorization);
        if (completion) completion(status);
        return status;
    }
    DispatchQueue& mainQueue = ports_.runtime.mainQueue();
    // The reply is moved to the main queue before the centre is touched. If the centre is gone by
    // then, the completion is never called.
    eventStore_->requestFullAccessToEvents([weak = weak_from_this(), &mainQueue, completion](bool) {
        // Whatever the platform answered, the status read afterwards is what the user decided.
        mainQueue.async([weak, completion] {
            auto self = weak.lock();
            if (!self) return;
            auto status = self->status(PermissionKind::calendar);
            if (completion) completion(status);
        });
    });
    // The status at the time of asking; the user's decision reaches the completion only.
    return PermissionStatus::notDetermined;
}

std::optional<PermissionCenter::AutomationTarget> PermissionCenter::automationTargetApp() {
    // Talking to a player launches it, so one that already runs is asked first.
    auto running = ports_.workspace.runningApplications();
    // Candidate order decides between two running players, but running beats installed: with Music
    // running and Spotify merely installed, this pass returns Music.
    for (const auto& candidate : automationCandidates()) {
        bool isRunning = std::any_of(running.begin(), running.end(), [&](const RunningApplication& app) {
            return app.bundleIdentifier == candidate.bundleIdentifier;
        });
        if (isRunning) return candidate;
    }
    // Reached only when no candidate is running; the first installed one is taken, and probing it
    // may launch it.
    for (const auto& candidate : automationCandidates()) {
        if (ports_.workspace.pathForApplication(candidate.bundleIdentifier)) return candidate;
    }
    return std::nullopt;
}

PermissionStatus PermissionCenter::probeAutomation(Completion completion) {
    auto target = automationTargetApp();
    if (!target) {
        // With no player there is nothing to send an event to. Storing unsupported replaces any
        // earlier result, so status() agrees with this answer.
        storeAutomationStatus(PermissionStatus::unsupported);
        if (completion) completion(PermissionStatus::unsupported);
        return PermissionStatus::unsupported;
    }
    // The result of the last finished probe, returned to the caller while the new outcome goes to
    // the completion.
    auto current = storedAutomationStatus();
    // Queued before the flag is checked, so a request made during a probe joins it and gets its
    // outcome instead of starting a second script.
    if (completion) automationWaiters_.push_back(std::move(completion));
    if (isProbingAutomation_) return current;
    isProbingAutomation_ = true;
    // Made on the first probe and kept for the later ones.
    if (!automationQueue_) {
        automationQueue_ = ports_.runtime.makeSerialQueue(std::string(automationQueueLabel),
                                                          QualityOfService::userInitiated);
    }
    // The name goes into the script unescaped, so a candidate's name must not contain a double
    // quote.
    auto source = "tell application \"" + target->name + "\" to get name";
    AppleScriptRunner& runner = ports_.appleScript;
    DispatchQueue& mainQueue = ports_.runtime.mainQueue();
    // The script runs on the probe's queue and only its outcome returns to the main queue, where
    // the flag and the waiters are used. The task captures the runner and the main queue by
    // reference, not through the centre, so it can run after the centre is gone.
    automationQueue_->async([weak = weak_from_this(), &runner, &mainQueue, source] {
        auto outcome = runner.run(source);
        mainQueue.async([weak, outcome] {
            if (auto self = weak.lock()) self->finishAutomationProbe(outcome);
        });
    });
    return current;
}

void PermissionCenter::finishAutomationProbe(const AppleScriptOutcome& outcome) {
    // Cleared before the waiters run, so a completion that requests Automation again can start a
    // new probe.
    isProbingAutomation_ = false;
    std::optional<PermissionStatus> learnt;
    switch (outcome.kind) {
        case AppleScriptOutcome::Kind::succeeded: learnt = PermissionStatus::granted; break;
        case AppleScriptOutcome::Kind::failed:
            // An outcome without an error number matches neither test and stays inconclusive.
            if (outcome.errorNumber == kAppleEventNotPermitted) learnt = PermissionStatus::denied;
            if (outcome.errorNumber == kAppleEventWouldRequireConsent)
                learnt = PermissionStatus::notDetermined;
            break;
        case AppleScriptOutcome::Kind::compileFailed: break;
    }
    // A probe that failed for any other reason (a player that would not launch, a timeout, a
    // script that never compiled) says nothing about consent, so the last known status stands.
    if (learnt) {
        storeAutomationStatus(*learnt);
    } else {
        logger_.error("Automation probe inconclusive code=" +
                      (outcome.errorNumber ? std::to_string(*outcome.errorNumber) : std::string("none")) +
                      " message=" + outcome.errorMessage);
    }
    // Waiters get the learnt status even if storing it failed; the stored one is used only when
    // nothing was learnt.
    auto status = learnt.value_or(storedAutomationStatus());
    // The list is emptied before any waiter runs, because a waiter may call request() and append
    // to it. Looping over the member itself could then invalidate the iteration.
    auto waiters = std::move(automationWaiters_);
    automationWaiters_.clear();
    for (auto& waiter : waiters) waiter(status);
}

// A missing entry, one that is not a string and an unknown word all read as notDetermined. The
// match is exact, so "Granted" counts as unknown.
PermissionStatus PermissionCenter::storedAutomationStatus() {
    auto value = ports_.preferences.value(kStandardDefaultsDomain, automationStatusKey);
    if (!value) return PermissionStatus::notDetermined;
    const std::string* text = value->asString();
    if (!text) return PermissionStatus::notDetermined;
    return permissionStatusFromRawValue(*text).value_or(PermissionStatus::notDetermined);
}

void PermissionCenter::storeAutomationStatus(PermissionStatus status) {
    auto stored = ports_.preferences.setValue(kStandardDefaultsDomain, automationStatusKey,
                                              PlistValue(std::string(rawValue(status))));
    // A failed write is only logged; status() then goes on reporting the earlier stored value.
    if (!stored) logger_.error("Automation status not stored: " + stored.error().message);
}

}  // namespace qvt
