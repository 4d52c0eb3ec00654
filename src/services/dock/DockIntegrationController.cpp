/*
 * Hides the Dock by writing its preferences and later puts the user's own settings back. The two
 * directions turn on overrideState_, the record of the original values: it is loaded at
 * construction and stored before a takeover changes the Dock, so a later run can still restore.
 * With a record in place, apply(true) reasserts the suppression; apply(false) restores and then
 * drops the record. Each direction compares a fresh reading with its target and passes the
 * differences to writeDockPreferences, which writes, synchronizes and restarts the Dock.
 */
#include "services/dock/DockIntegrationController.h"

#include <fmt/format.h>

namespace qvt {

namespace {

constexpr std::string_view kDockDomain = "com.apple.dock";
constexpr const char* kAutohideKey = "autohide";
constexpr const char* kAutohideDelayKey = "autohide-delay";
constexpr const char* kOrientationKey = "orientation";
constexpr const char* kKillallPath = "/usr/bin/killall";

// Tells an absent key from one stored with the default value: no key reads as {false, false}, a
// stored false as {false, true}. Restoring needs this to choose between removing the key and
// writing it.
struct BoolReading {
    bool value;
    bool present;
};
// The isInteger flag lets the record remember which kind of number was stored, besides its value.
struct NumberReading {
    double value;
    bool present;
    bool isInteger;
};
// Has three states: a stored string (present), an absent key (the fallback, not present), and a
// value of another type (no value, not present). Check value before relying on present, since the
// last two share present == false.
struct StringReading {
    std::optional<std::string> value;
    bool present;
};

// A Boolean as the platform bridges it: numbers count by their truth, anything else is unreadable.
std::optional<BoolReading> readBool(const std::optional<PlistValue>& stored) {
    if (!stored) return BoolReading{false, false};
    if (auto b = stored->asBool()) return BoolReading{*b, true};
    if (auto n = stored->asNumber()) return BoolReading{*n != 0, true};
    return std::nullopt;
}

// A number; a Boolean is a number object on the platform too.
std::optional<NumberReading> readNumber(const std::optional<PlistValue>& stored) {
    if (!stored) return NumberReading{0, false, false};
    // Asked before asNumber, so that a value readable as an integer is marked as one.
    if (auto i = stored->asInteger()) return NumberReading{static_cast<double>(*i), true, true};
    if (auto n = stored->asNumber()) return NumberReading{*n, true, false};
    if (auto b = stored->asBool()) return NumberReading{*b ? 1.0 : 0.0, true, false};
    return std::nullopt;
}

StringReading readString(const std::optional<PlistValue>& stored, const char* fallback) {
    if (!stored) return {std::string(fallback), false};
    if (auto* s = stored->asString()) return {*s, true};
    return {std::nullopt, false};
}

}  // namespace

// One reading of the three Dock settings, which takeover, suppression and restore compare with
// what they want.
struct DockIntegrationController::Current {
    std::optional<BoolReading> autohide;  // absent: unreadable
    std::optional<NumberReading> delay;   // absent: unreadable
    StringReading orientation;
};

DockIntegrationController::DockIntegrationController(Preferences& preferences, Processes& processes,
                                                     LogSink& log)
    : preferences_(preferences), processes_(processes), logger_(log, "DockIntegration") {
    loadOverrideState();
}

void DockIntegrationController::apply(bool hide) {
    if (hide)
        ensureSuppressed();
    else
        restore();
}

DockIntegrationController::Current DockIntegrationController::readCurrent() const {
    return Current{
        readBool(preferences_.value(kDockDomain, kAutohideKey)),
        readNumber(preferences_.value(kDockDomain, kAutohideDelayKey)),
        readString(preferences_.value(kDockDomain, kOrientationKey), "bottom"),
    };
}

void DockIntegrationController::ensureSuppressed() {
    Current current = readCurrent();
    if (!overrideState_) {
        takeOver(current);
        return;
    }
    // Only fields an older record lacks are read again; the recorded values are never replaced.
    DockOverrideState completed = *overrideState_;
    // An unreadable delay leaves the field empty, so a later call can try again.
    if (!completed.originalAutohideDelay && current.delay) {
        completed.originalAutohideDelay = current.delay->value;
        if (current.delay->isInteger) completed.originalAutohideDelayIsInteger = true;
    }
    // Tested apart from the value, because a record may hold the delay without saying whether its
    // key existed.
    if (!completed.originalAutohideDelayKeyWasPresent && current.delay) {
        completed.originalAutohideDelayKeyWasPresent = current.delay->present;
    }
    if (!completed.originalOrientationKeyWasPresent && current.orientation.value) {
        completed.originalOrientationKeyWasPresent = current.orientation.present;
    }
    // Saved only when a field was filled in. If saving fails, suppression still goes on with the
    // completed record in memory.
    if (completed != *overrideState_) {
        overrideState_ = completed;
        if (auto saved = saveOverrideState(); !saved) {
            logger_.error(fmt::format("Failed to persist Dock override state: {}", saved.error().message));
        }
    }
    (void)writeDockPreferences(suppressionWrites(current, *overrideState_), "ensureSuppressed");
}

void DockIntegrationController::takeOver(const Current& current) {
    // All three settings must be readable, since an original that could not be read could not be
    // put back later.
    if (!current.autohide || !current.orientation.value || !current.delay) {
        logger_.debug("Dock autohide status unavailable; skipping override.");
        return;
    }
    // The Dock is already hidden with the suppression delay, so no record is made and a later
    // restore leaves these settings as they are.
    if (current.autohide->value && current.delay->present &&
        current.delay->value == kSuppressedAutohideDelay) {
        return;
    }
    DockOverrideState record;
    record.originalAutohide = current.autohide->value;
    record.originalAutohideKeyWasPresent = current.autohide->present;
    record.originalAutohideDelay = current.delay->value;
    record.originalAutohideDelayKeyWasPresent = current.delay->present;
    if (current.delay->isInteger) record.originalAutohideDelayIsInteger = true;
    record.originalOrientation = current.orientation.value;
    record.originalOrientationKeyWasPresent = current.orientation.present;

    // Without a durable record a crash would leave the Dock hidden with nothing to restore it
    // from, so the Dock is changed only once the record is safely stored.
    overrideState_ = record;
    if (auto saved = saveOverrideState(); !saved) {
        logger_.error(fmt::format("Failed to persist Dock override state: {}", saved.error().message));
        // The copy in memory must go too. If it stayed, the next apply(true) would skip takeOver
        // and change the Dock with no stored record behind it.
        overrideState_.reset();
        return;
    }
    (void)writeDockPreferences(suppressionWrites(current, record), "apply");
}

// Lists only the keys that differ, so a Dock that is already suppressed gives an empty list and is
// not restarted. An unreadable autohide or delay counts as different and is overwritten.
DockIntegrationController::PreferenceWrites DockIntegrationController::suppressionWrites(
    const Current& current, const DockOverrideState& record) const {
    PreferenceWrites writes;
    if (!(current.autohide && current.autohide->value)) writes.emplace_back(kAutohideKey, PlistValue(true));
    // Presence is tested as well as the value, because an absent delay reads as 0 and must not
    // pass for a stored one.
    if (!(current.delay && current.delay->present && current.delay->value == kSuppressedAutohideDelay)) {
        writes.emplace_back(kAutohideDelayKey, PlistValue(kSuppressedAutohideDelay));
    }
    const auto& now = current.orientation;
    // Orientation is held at the user's original rather than overridden: with "left" recorded and
    // "bottom" read now, "left" is written. An empty optional equals neither true nor false, so a
    // record that does not know whether the key existed leaves the orientation alone.
    if (record.originalOrientationKeyWasPresent == true) {
        if (record.originalOrientation && now.value != record.originalOrientation) {
            writes.emplace_back(kOrientationKey, PlistValue(*record.originalOrientation));
        } else if (!record.originalOrientation && !now.value) {
            writes.emplace_back(kOrientationKey, PlistValue("bottom"));
        }
    } else if (record.originalOrientationKeyWasPresent == false) {
        // The user had no orientation key, so one that has appeared since is removed; nullopt
        // stands for removal.
        if (now.value && now.present) writes.emplace_back(kOrientationKey, std::nullopt);
    }
    return writes;
}

// Puts back each setting in the form it had: a key that existed gets its original value, and one
// that did not is removed. If autohide had no key and now reads true, the key is deleted instead
// of being set to false.
DockIntegrationController::PreferenceWrites DockIntegrationController::restoreWrites(
    const Current& current, const DockOverrideState& record) const {
    PreferenceWrites writes;
    if (record.originalAutohideKeyWasPresent) {
        if (!(current.autohide && current.autohide->value == record.originalAutohide)) {
            writes.emplace_back(kAutohideKey, PlistValue(record.originalAutohide));
        }
    } else if (current.autohide && current.autohide->present) {
        writes.emplace_back(kAutohideKey, std::nullopt);
    }

    // Both delay fields are needed. A record lacking either one cannot say what to put back, so
    // the delay stays untouched.
    if (record.originalAutohideDelayKeyWasPresent && record.originalAutohideDelay) {
        if (*record.originalAutohideDelayKeyWasPresent) {
            if (!(current.delay && current.delay->value == *record.originalAutohideDelay)) {
                writes.emplace_back(kAutohideDelayKey, record.originalAutohideDelayValue());
            }
        } else if (current.delay && current.delay->present) {
            writes.emplace_back(kAutohideDelayKey, std::nullopt);
        }
    }

    if (record.originalOrientation && record.originalOrientationKeyWasPresent) {
        const auto& now = current.orientation;
        if (*record.originalOrientationKeyWasPresent) {
            if (now.value != record.originalOrientation) {
                writes.emplace_back(kOrientationKey, PlistValue(*record.originalOrientation));
            }
        } else if (now.value && now.present) {
            writes.emplace_back(kOrientationKey, std::nullopt);
        }
    }
    return writes;
}

void DockIntegrationController::restore() {
    // No record means nothing was taken over, so repeated calls with hide false do nothing.
    if (!overrideState_) return;
    // The record goes only once the Dock's preferences are back and durable; until then it is
    // the only copy of the user's settings.
    if (auto written = writeDockPreferences(restoreWrites(readCurrent(), *overrideState_), "restore");
        !written) {
        logger_.error(fmt::format("Dock restore failed; keeping the saved Dock state for a later attempt: {}",
                                  written.error().message));
        return;
    }
    // Cleared before saving, because saveOverrideState removes the stored record when
    // overrideState_ is empty.
    overrideState_.reset();
    if (auto saved = saveOverrideState(); !saved) {
        logger_.error(fmt::format("Failed to remove the saved Dock state: {}", saved.error().message));
    }
}

// An empty list succeeds without synchronizing or restarting, so a restore with nothing to change
// can still drop its record. The first failing write ends the call: earlier writes are not rolled
// back, and the Dock is not restarted. A later attempt reads the settings afresh and lists what
// still differs.
Result<void> DockIntegrationController::writeDockPreferences(const PreferenceWrites& writes,
                                                             const char* reason) {
    if (writes.empty()) return {};
    for (const auto& [key, value] : writes) {
        auto written = value ? preferences_.setValue(kDockDomain, key, *value)
                             : preferences_.removeValue(kDockDomain, key);
        if (!written) {
            logger_.error(fmt::format("Failed to write Dock preference {} (reason: {}): {}", key, reason,
                                      written.error().message));
            return written.error();
        }
    }
    if (auto synced = preferences_.synchronize(kDockDomain); !synced) {
        logger_.debug(
            fmt::format("CFPreferencesAppSynchronize failed for Dock preferences (reason: {}).", reason));
        return synced.error();
    }
    // Comes after synchronize so that the restarted Dock finds the new values. A failed restart is
    // only logged and does not turn the finished write into an error.
    restartDock(reason);
    return {};
}

// The running Dock does not pick up these preferences by itself. killall ends it, macOS starts it
// again, and it reads them at launch.
void DockIntegrationController::restartDock(const char* reason) {
    if (!processes_.isExecutableFile(kKillallPath)) {
        logger_.debug(fmt::format("killall not found; unable to restart Dock (reason: {}).", reason));
        return;
    }
    if (auto launched = processes_.launch(kKillallPath, {"Dock"}); !launched) {
        logger_.debug(
            fmt::format("Failed to restart Dock (reason: {}): {}", reason, launched.error().message));
    }
}

// Whether overrideState_ is set decides between storing and removing the record. The synchronize
// result is returned because callers take success to mean that the change is durable.
Result<void> DockIntegrationController::saveOverrideState() {
    if (!overrideState_) {
        QVT_TRY(preferences_.removeValue(kStandardDefaultsDomain, kDockOverrideStateKey));
    } else {
        auto encoded = overrideState_->encode();
        QVT_TRY(encoded);
        QVT_TRY(preferences_.setValue(kStandardDefaultsDomain, kDockOverrideStateKey, std::move(*encoded)));
    }
    return preferences_.synchronize(kStandardDefaultsDomain);
}

// An absent or undecodable record leaves overrideState_ empty, so a following restore does nothing
// and a following suppression goes through takeOver.
void DockIntegrationController::loadOverrideState() {
    auto stored = preferences_.value(kStandardDefaultsDomain, kDockOverrideStateKey);
    if (!stored) return;
    if (auto record = DockOverrideState::decode(*stored)) overrideState_ = std::move(*record);
}

}  // namespace qvt
