// DockIntegrationController: holds the macOS Dock out of the taskbar's way and puts it back.
//
//   DockIntegrationController dock(preferences, processes, log);
//   dock.apply(settings.dock.hideDockOnLaunch);   // at launch and after every settings update
//   if (dock.overrideState()) dock.restore();      // on the way out
//
// Taking the Dock over turns on its automatic hiding with a reveal delay of 1000 s, so it never
// slides in. The Dock's preferences ("com.apple.dock": "autohide", "autohide-delay",
// "orientation") are recorded once, before the first change, and the record is saved under
// "quorvantile.dock.overrideState" in the standard user defaults, so that even a later run after
// a crash restores exactly what was there, keys that were absent included. Every change is
// written to the Dock's domain, synchronised, and made effective by restarting the Dock with
// "/usr/bin/killall Dock".
//
// The record is made durable before the Dock is changed and removed only after the restore's
// writes have been synchronised: a failed take-over leaves the Dock untouched, and a failed
// restore keeps the record for the next attempt, so the user's settings are never lost.
// Thread affinity: main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "services/dock/DockOverrideState.h"

namespace qvt {

class DockIntegrationController {
public:
    static constexpr double kSuppressedAutohideDelay = 1000.0;

    // Loads a record left by an earlier run; a stored value that cannot be read counts as none.
    DockIntegrationController(Preferences& preferences, Processes& processes, LogSink& log);

    // true: takes the Dock over (or re-applies the take-over where the Dock's preferences drifted);
    // false: the same as `restore`.
    void apply(bool hide);

    // Puts the Dock back from the record, if there is one. When a write fails the record stays,
    // in memory and stored, and a later call tries again.
    void restore();

    // Present exactly while the taskbar holds the Dock, that is while there is something to restore.
    const std::optional<DockOverrideState>& overrideState() const { return overrideState_; }

private:
    using PreferenceWrites = std::vector<std::pair<std::string, std::optional<PlistValue>>>;
    struct Current;

    Current readCurrent() const;
    void ensureSuppressed();
    void takeOver(const Current& current);
    PreferenceWrites suppressionWrites(const Current& current, const DockOverrideState& record) const;
    PreferenceWrites restoreWrites(const Current& current, const DockOverrideState& record) const;
    Result<void> writeDockPreferences(const PreferenceWrites& writes, const char* reason);
    void restartDock(const char* reason);
    Result<void> saveOverrideState();
    void loadOverrideState();

    Preferences& preferences_;
    Processes& processes_;
    Logger logger_;
    std::optional<DockOverrideState> overrideState_;
};

}  // namespace qvt
