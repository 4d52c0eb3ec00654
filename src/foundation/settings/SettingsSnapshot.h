// SettingsSnapshot: the settings as the web application sees them, the seven sections of the live
// SettingsPayload plus AboutSnapshot. Never persisted.
//
//   auto snapshot = store.snapshot();
//   JSONValue::Object json = snapshot.toJSON();   // eight keys: the seven sections and "about"
//
// The JSON form is the one answer to "settings.snapshot" and "settings.update" and the payload of
// "settings.changed": every field present, enumerations as raw strings, no nulls. A plain value; no
// thread affinity.
#pragma once

#include "foundation/json/JSONValue.h"
#include "foundation/settings/AboutSnapshot.h"
#include "foundation/settings/SettingsPayload.h"

namespace qvt {

struct SettingsSnapshot {
    TaskbarSettings taskbar;
    StartSettings start;
    TraySettings tray;
    DockIntegrationSettings dock;
    HotkeySettings hotkeys;
    CalendarSettings calendar;
    TrackpadSettings trackpad;
    AboutSnapshot about;

    bool operator==(const SettingsSnapshot&) const = default;

    static SettingsSnapshot make(const SettingsPayload& payload, AboutSnapshot about);

    // The seven sections, as they stand in the snapshot.
    SettingsPayload payload() const;

    JSONValue::Object toJSON() const;
};

}  // namespace qvt
