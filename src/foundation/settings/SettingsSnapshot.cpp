/*
 * Joins the seven settings sections with the application information for the web application, and
 * splits them off again.
 */
#include "foundation/settings/SettingsSnapshot.h"

namespace qvt {

SettingsSnapshot SettingsSnapshot::make(const SettingsPayload& p, AboutSnapshot about) {
    return SettingsSnapshot{p.taskbar, p.start,    p.tray,     p.dock,
                            p.hotkeys, p.calendar, p.trackpad, std::move(about)};
}

SettingsPayload SettingsSnapshot::payload() const {
    return SettingsPayload{taskbar, start, tray, dock, hotkeys, calendar, trackpad};
}

JSONValue::Object SettingsSnapshot::toJSON() const {
    JSONValue::Object json = payload().toJSON();
    // Sits beside the sections; emplace would keep an "about" key already there.
    json.emplace("about", about.toJSON());
    return json;
}

}  // namespace qvt
