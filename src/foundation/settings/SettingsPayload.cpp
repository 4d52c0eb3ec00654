#include "foundation/settings/SettingsPayload.h"

namespace qvt {

JSONValue::Object toJSON(const TaskbarSettings& s) {
    return {
        {"alignment", rawValue(s.alignment)},
        {"size", rawValue(s.size)},
        {"theme", rawValue(s.theme)},
        {"autoHide", s.autoHide},
        {"nonActivating", s.nonActivating},
        {"showOnAllDisplays", s.showOnAllDisplays},
        {"combineButtons", s.combineButtons},
        {"showBadges", s.showBadges},
        {"showWindowPreviews", s.showWindowPreviews},
        {"showDesktopCorner", s.showDesktopCorner},
        {"showWeatherWidget", s.showWeatherWidget},
        {"windowScope", rawValue(s.windowScope)},
        {"combineMode", rawValue(s.combineMode)},
    };
}

JSONValue::Object toJSON(const StartSettings& s) {
    return {{"showRecommended", s.showRecommended}, {"showRecent", s.showRecent}};
}

JSONValue::Object toJSON(const TraySettings& s) {
    return {{"enabled", s.enabled}, {"showOverflow", s.showOverflow}};
}

JSONValue::Object toJSON(const DockIntegrationSettings& s) {
    return {
        {"hideDockOnLaunch", s.hideDockOnLaunch},
        {"restoreDockOnQuit", s.restoreDockOnQuit},
        {"confirmRestoreDockOnQuit", s.confirmRestoreDockOnQuit},
    };
}

JSONValue::Object toJSON(const HotkeySettings& s) {
    return {
        {"openStart", s.openStart},
        {"openSearch", s.openSearch},
        {"openQuickSettings", s.openQuickSettings},
        {"openCalendar", s.openCalendar},
        {"openNotifications", s.openNotifications},
    };
}

JSONValue::Object toJSON(const CalendarSettings& s) {
    return {{"timeFormat", rawValue(s.timeFormat)}, {"showSeconds", s.showSeconds}, {"locale", s.locale}};
}

JSONValue::Object toJSON(const TrackpadMiddleClickSettings& s) {
    // Whole milliseconds are written as a JSON integer; the writer prints integral doubles without a
    // fraction. Beyond 2^53 a double cannot hold every integer, but updates keep the value in 80...600.
    return {
        {"enabled", s.enabled},
        {"gesture", rawValue(s.gesture)},
        {"maxDurationMs", s.maxDurationMs},
        {"maxMovement", s.maxMovement},
    };
}

JSONValue::Object toJSON(const TrackpadSettings& s) {
    return {{"middleClick", toJSON(s.middleClick)}};
}

JSONValue::Object SettingsPayload::toJSON() const {
    return {
        {"taskbar", qvt::toJSON(taskbar)},   {"start", qvt::toJSON(start)},
        {"tray", qvt::toJSON(tray)},         {"dock", qvt::toJSON(dock)},
        {"hotkeys", qvt::toJSON(hotkeys)},   {"calendar", qvt::toJSON(calendar)},
        {"trackpad", qvt::toJSON(trackpad)},
    };
}

Result<std::string> SettingsPayload::encode() const {
    return JSONValue::encode(toJSON());
}

}  // namespace qvt
