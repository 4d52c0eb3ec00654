/*
 * Keeps the protocol's method names as rows and a hash index from each name to its row's position.
 * Construction creates every row with an empty handler, then `bindRow` fills rows in one by one,
 * and `find` later serves lookups from the same index. Rows are not added or removed after
 * construction, so the stored positions stay right.
 */
#include "app/BridgeMethodTable.h"

#include <array>
#include <utility>

#include "platform/Check.h"

namespace qvt {

namespace {

// The array's size is fixed by `kMethodCount`, so a new method needs both changed. Too many names
// fail to compile, but too few compile and leave empty names at the end, which would become rows.
constexpr std::array<std::string_view, BridgeMethodTable::kMethodCount> kProtocolMethods = {
    "window.open",
    "window.close",
    "window.focus",
    "window.status",
    "window.displayId",
    "window.setFrame",
    "window.startDrag",
    "window.setMinimized",
    "window.toggleMaximize",
    "window.setAnchor",
    "window.activate",
    "window.minimize",
    "window.toggleMinimize",
    "window.taskbarClick",
    "window.thumbnails.start",
    "window.thumbnails.cancel",
    "permission.status",
    "permission.request",
    "system.openSettings",
    "system.openAirDrop",
    "system.userProfile",
    "settings.snapshot",
    "settings.update",
    "quickSettings.state",
    "quickSettings.setVolume",
    "quickSettings.setBrightness",
    "quickSettings.setWifiPower",
    "quickSettings.setBluetoothPower",
    "quickSettings.setFocus",
    "quickSettings.toggleNightShift",
    "system.sleep",
    "system.lockScreen",
    "media.nowPlaying",
    "media.command",
    "ai.status",
    "ai.setKey",
    "ai.clearKey",
    "ai.chat",
    "calendar.events",
    "language.sources",
    "language.select",
    "taskbar.items",
    "taskbar.overflow",
    "taskbar.centerOverflow.update",
    "taskbar.centerOverflow.snapshot",
    "taskbar.appWindows.open",
    "taskbar.appWindows.context",
    "tray.items",
    "start.apps",
    "search.query",
    "search.open",
    "tray.reorder",
    "tray.contextMenu",
    "taskbar.contextMenu",
    "taskbar.emptyContextMenu",
    "taskbar.pin",
    "taskbar.pinPicker",
    "taskbar.unpin",
    "taskbar.reorder",
    "taskbar.pins.resetFromDock",
    "taskbar.pins.clear",
    "app.activate",
    "app.quit",
    "app.forceQuit",
    "app.reveal",
    "system.openLoginItems",
    "notifications.list",
    "notifications.dismiss",
    "notifications.open",
    "notifications.markRead",
    "notifications.markReadMany",
    "notifications.clear",
};

}  // namespace

std::span<const std::string_view> BridgeMethodTable::protocolMethods() {
    return kProtocolMethods;
}

BridgeMethodTable::BridgeMethodTable()
    : BridgeMethodTable(std::vector<std::string_view>(kProtocolMethods.begin(), kProtocolMethods.end())) {}

// Neither the rows nor the index copies the text, so the characters behind `names` must live as
// long as the table.
BridgeMethodTable::BridgeMethodTable(std::vector<std::string_view> names) {
    rows_.reserve(names.size());
    index_.reserve(names.size());
    for (std::string_view name : names) {
        // The first row of a name wins, as it would in a chain of comparisons.
        index_.try_emplace(name, rows_.size());
        // The push follows the index entry because `rows_.size()` is then the position this row is
        // about to take: "window.open" gets 0, "window.close" gets 1.
        rows_.push_back(Row{name, nullptr});
    }
}

// Fails the check both for a name that is not in the table, such as a misspelt one, and for a
// method bound twice, so a later area cannot silently replace an earlier one's handler.
void BridgeMethodTable::bindRow(std::string_view method, Handler handler) {
    auto it = index_.find(method);
    QVT_CHECK(it != index_.end());
    Row& row = rows_[it->second];
    QVT_CHECK(!row.handler);
    row.handler = std::move(handler);
}

// The pointer leads into `rows_` and is good while the table lives. A found row may still have an
// empty handler, which the caller has to test before calling.
const BridgeMethodTable::Row* BridgeMethodTable::find(std::string_view method) const {
    auto it = index_.find(method);
    return it == index_.end() ? nullptr : &rows_[it->second];
}

BridgeResponse BridgeMethodTable::notAvailable(const BridgeCall& call) {
    return call.fail("not_available", std::string(call.method) + " is not available yet");
}

}  // namespace qvt
