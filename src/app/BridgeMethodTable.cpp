#include "app/BridgeMethodTable.h"

#include <utility>

#include "app/AppDelegate.h"

namespace qvt {

namespace {

BridgeResponse settingsSnapshot(AppDelegate& app, const BridgeCall& call) {
    return app.handleSettingsSnapshot(call);
}
BridgeResponse settingsUpdate(AppDelegate& app, const BridgeCall& call) {
    return app.handleSettingsUpdate(call);
}

// The rows in dispatch order. Rows answered by `notAvailable` belong to subsystems this build does
// not contain yet (windows and panels, permissions and system, quick settings, media, AI, calendar,
// language, taskbar, tray, start menu, search, applications, notifications); each is replaced by its
// subsystem's handler when that subsystem lands.
std::vector<BridgeMethodTable::Row> standardRows() {
    constexpr auto unavailable = &BridgeMethodTable::notAvailable;
    return {
        {"window.open", unavailable},
        {"window.close", unavailable},
        {"window.focus", unavailable},
        {"window.status", unavailable},
        {"window.displayId", unavailable},
        {"window.setFrame", unavailable},
        {"window.startDrag", unavailable},
        {"window.setMinimized", unavailable},
        {"window.toggleMaximize", unavailable},
        {"window.setAnchor", unavailable},
        {"window.activate", unavailable},
        {"window.minimize", unavailable},
        {"window.toggleMinimize", unavailable},
        {"window.taskbarClick", unavailable},
        {"window.thumbnails.start", unavailable},
        {"window.thumbnails.cancel", unavailable},
        {"permission.status", unavailable},
        {"permission.request", unavailable},
        {"system.openSettings", unavailable},
        {"system.openAirDrop", unavailable},
        {"system.userProfile", unavailable},
        {"settings.snapshot", &settingsSnapshot},
        {"settings.update", &settingsUpdate},
        {"quickSettings.state", unavailable},
        {"quickSettings.setVolume", unavailable},
        {"quickSettings.setBrightness", unavailable},
        {"quickSettings.setWifiPower", unavailable},
        {"quickSettings.setBluetoothPower", unavailable},
        {"quickSettings.setFocus", unavailable},
        {"quickSettings.toggleNightShift", unavailable},
        {"system.sleep", unavailable},
        {"system.lockScreen", unavailable},
        {"media.nowPlaying", unavailable},
        {"media.command", unavailable},
        {"ai.status", unavailable},
        {"ai.setKey", unavailable},
        {"ai.clearKey", unavailable},
        {"ai.chat", unavailable},
        {"calendar.events", unavailable},
        {"language.sources", unavailable},
        {"language.select", unavailable},
        {"taskbar.items", unavailable},
        {"taskbar.overflow", unavailable},
        {"taskbar.centerOverflow.update", unavailable},
        {"taskbar.centerOverflow.snapshot", unavailable},
        {"taskbar.appWindows.open", unavailable},
        {"taskbar.appWindows.context", unavailable},
        {"tray.items", unavailable},
        {"start.apps", unavailable},
        {"search.query", unavailable},
        {"search.open", unavailable},
        {"tray.reorder", unavailable},
        {"tray.contextMenu", unavailable},
        {"taskbar.contextMenu", unavailable},
        {"taskbar.emptyContextMenu", unavailable},
        {"taskbar.pin", unavailable},
        {"taskbar.pinPicker", unavailable},
        {"taskbar.unpin", unavailable},
        {"taskbar.reorder", unavailable},
        {"taskbar.pins.resetFromDock", unavailable},
        {"taskbar.pins.clear", unavailable},
        {"app.activate", unavailable},
        {"app.quit", unavailable},
        {"app.forceQuit", unavailable},
        {"app.reveal", unavailable},
        {"system.openLoginItems", unavailable},
        {"notifications.list", unavailable},
        {"notifications.dismiss", unavailable},
        {"notifications.open", unavailable},
        {"notifications.markRead", unavailable},
        {"notifications.markReadMany", unavailable},
        {"notifications.clear", unavailable},
    };
}

}  // namespace

const BridgeMethodTable& BridgeMethodTable::standard() {
    static const BridgeMethodTable table(standardRows());
    return table;
}

BridgeMethodTable::BridgeMethodTable(std::vector<Row> rows) : rows_(std::move(rows)) {
    index_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The first row of a name wins, as it would in a chain of comparisons.
        index_.try_emplace(rows_[i].name, i);
    }
}

const BridgeMethodTable::Row* BridgeMethodTable::find(std::string_view method) const {
    auto it = index_.find(method);
    return it == index_.end() ? nullptr : &rows_[it->second];
}

BridgeResponse BridgeMethodTable::notAvailable(AppDelegate&, const BridgeCall& call) {
    return call.fail("not_available", std::string(call.method) + " is not available yet");
}

}  // namespace qvt
