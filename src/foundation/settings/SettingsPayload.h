// SettingsPayload: every choice of the user, in seven sections, with the built-in defaults as the
// member initialisers. The settings store holds the only live copy; everybody else reads it.
//
//   SettingsPayload defaults;                                  // the complete built-in defaults
//   auto text = defaults.encode();                             // compact JSON, every key written
//   auto stored = SettingsPayload::decode(R"({"taskbar":{"theme":"retro"}})");
//   if (stored) use(stored->taskbar.theme);                    // TaskbarTheme::retro
//
// Decoding is strict and all-or-nothing: a document either yields a complete payload or fails as
// a whole with a readable message (code "invalid_settings", or "invalid_json" for text that is not
// JSON). Sections and optional keys that are absent or null keep their defaults; unknown keys are
// ignored at every level. Plain values; no thread affinity.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/settings/SettingsEnums.h"
#include "platform/Result.h"

namespace qvt {

struct TaskbarSettings {
    TaskbarAlignment alignment = TaskbarAlignment::center;
    TaskbarSize size = TaskbarSize::medium;
    TaskbarTheme theme = TaskbarTheme::win11;
    bool autoHide = false;
    bool nonActivating = true;
    bool showOnAllDisplays = true;
    // The same choice as `combineMode`: true exactly when the mode is "always". Updates by path keep
    // the two in step; a stored document that disagrees is used as it is.
    bool combineButtons = false;
    bool showBadges = true;
    bool showWindowPreviews = true;
    bool showDesktopCorner = true;
    bool showWeatherWidget = false;
    TaskbarWindowScope windowScope = TaskbarWindowScope::perDisplay;
    TaskbarCombineMode combineMode = TaskbarCombineMode::never;

    bool operator==(const TaskbarSettings&) const = default;
};

struct StartSettings {
    bool showRecommended = true;
    bool showRecent = true;

    bool operator==(const StartSettings&) const = default;
};

struct TraySettings {
    bool enabled = false;
    bool showOverflow = true;

    bool operator==(const TraySettings&) const = default;
};

struct DockIntegrationSettings {
    bool hideDockOnLaunch = true;
    bool restoreDockOnQuit = true;
    bool confirmRestoreDockOnQuit = true;

    bool operator==(const DockIntegrationSettings&) const = default;
};

// Free texts naming a key combination, stored and reported as they are (the empty text included).
struct HotkeySettings {
    std::string openStart = "Ctrl+Alt+Cmd+S";
    std::string openSearch = "Ctrl+Alt+Cmd+F";
    std::string openQuickSettings = "Ctrl+Alt+Cmd+Q";
    std::string openCalendar = "Ctrl+Alt+Cmd+C";
    std::string openNotifications = "Ctrl+Alt+Cmd+N";

    bool operator==(const HotkeySettings&) const = default;
};

struct CalendarSettings {
    CalendarTimeFormat timeFormat = CalendarTimeFormat::system;
    bool showSeconds = false;
    // "system", or a locale text chosen in the web application.
    std::string locale = "system";

    bool operator==(const CalendarSettings&) const = default;
};

struct TrackpadMiddleClickSettings {
    // Bounds that an update by path keeps `maxDurationMs` and `maxMovement` within.
    static constexpr std::int64_t kMinDurationMs = 80;
    static constexpr std::int64_t kMaxDurationMs = 600;
    static constexpr double kMinMovement = 0.1;
    static constexpr double kMaxMovement = 20.0;

    bool enabled = false;
    TrackpadMiddleClickGesture gesture = TrackpadMiddleClickGesture::threeFingerTap;
    // The longest touch, in milliseconds, still taken as the gesture.
    std::int64_t maxDurationMs = 240;
    // The largest finger movement still taken as the gesture.
    double maxMovement = 12.0;

    bool operator==(const TrackpadMiddleClickSettings&) const = default;
};

struct TrackpadSettings {
    TrackpadMiddleClickSettings middleClick;

    bool operator==(const TrackpadSettings&) const = default;
};

struct SettingsPayload {
    TaskbarSettings taskbar;
    StartSettings start;
    TraySettings tray;
    DockIntegrationSettings dock;
    HotkeySettings hotkeys;
    CalendarSettings calendar;
    TrackpadSettings trackpad;

    bool operator==(const SettingsPayload&) const = default;

    // The document as a JSON object with the keys "taskbar", "start", "tray", "dock", "hotkeys",
    // "calendar" and "trackpad", every field of every section included.
    JSONValue::Object toJSON() const;
    // The document as compact JSON text. Fails ("invalid_value") only for a value JSON cannot hold.
    Result<std::string> encode() const;

    // Reads a document from JSON text or from an already decoded value.
    static Result<SettingsPayload> decode(std::string_view text);
    static Result<SettingsPayload> fromJSON(const JSONValue& document);
};

// One section as the JSON object of the document and of the bridge.
JSONValue::Object toJSON(const TaskbarSettings& section);
JSONValue::Object toJSON(const StartSettings& section);
JSONValue::Object toJSON(const TraySettings& section);
JSONValue::Object toJSON(const DockIntegrationSettings& section);
JSONValue::Object toJSON(const HotkeySettings& section);
JSONValue::Object toJSON(const CalendarSettings& section);
JSONValue::Object toJSON(const TrackpadMiddleClickSettings& section);
JSONValue::Object toJSON(const TrackpadSettings& section);

}  // namespace qvt
