/*
 * Maps a pane to an ordered list of URLs and hands them to the workspace until one opens. One
 * static table supplies both names and identifiers, and its row order ties a name, an index and a
 * SettingsPane value together. A caller resolves a name with paneNamed; open then expands the row
 * through paneIdentifiers and candidateURLs. The lookups are static and need no router object.
 */
#include "services/system/SystemSettingsRouter.h"

#include <array>

namespace qvt {

namespace {

struct PaneRow {
    std::string_view name;
    std::vector<std::string_view> identifiers;
};

// Rows must stand in the order of the SettingsPane enumerators, because the lookups cast between
// index and enumerator without a check. A new pane needs an enumerator, a row at the same position
// and a higher kPaneCount; with too few rows the array would end in rows with an empty name and no
// identifiers. Within a row, the identifier to try first comes first.
const std::array<PaneRow, SystemSettingsRouter::kPaneCount>& paneTable() {
    static const std::array<PaneRow, SystemSettingsRouter::kPaneCount> table = {{
        {"system", {"com.apple.preference.general"}},
        {"privacySecurity", {"com.apple.preference.security", "com.apple.preference.security?Privacy"}},
        {"network", {"com.apple.preference.network", "com.apple.preference.wifi"}},
        {"wifi", {"com.apple.preference.wifi", "com.apple.preference.network"}},
        {"bluetooth", {"com.apple.preference.bluetooth"}},
        {"sound", {"com.apple.preference.sound"}},
        {"display", {"com.apple.preference.displays"}},
        {"battery", {"com.apple.preference.battery"}},
        {"focus", {"com.apple.preference.focus", "com.apple.Focus", "com.apple.preference.notifications"}},
        {"firewall",
         {"com.apple.preference.security?Firewall", "com.apple.preference.security?Privacy_Firewall",
          "com.apple.preference.security?Privacy", "com.apple.preference.security"}},
        {"sharing", {"com.apple.preference.sharing"}},
        {"airdrop", {"com.apple.AirDrop-Handoff-Settings", "com.apple.preference.general"}},
        {"notifications", {"com.apple.preference.notifications"}},
        {"accessibilitySettings", {"com.apple.preference.accessibility"}},
        {"keyboard", {"com.apple.preference.keyboard", "com.apple.preference.language"}},
    }};
    return table;
}

// A scheme, a colon and at least something after it, with no white space.
bool isValidURL(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    return text.find_first_of(" \t\n") == std::string::npos;
}

}  // namespace

SystemSettingsRouter::SystemSettingsRouter(Workspace& workspace, LogSink& log)
    : workspace_(workspace), logger_(log, "SystemSettingsRouter") {}

std::size_t SystemSettingsRouter::paneIndex(std::string_view name) {
    const auto& table = paneTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name) return i;
    }
    // One past the last row, so it cannot be mistaken for a pane; paneNamed turns it into an
    // absent value before the cast.
    return kPaneCount;
}

std::optional<SettingsPane> SystemSettingsRouter::paneNamed(std::string_view name) {
    std::size_t index = paneIndex(name);
    if (index == kPaneCount) return std::nullopt;
    return static_cast<SettingsPane>(index);
}

std::string_view SystemSettingsRouter::paneDescription(SettingsPane pane) {
    return paneTable()[static_cast<std::size_t>(pane)].name;
}

// The order of the result is the order of the attempts: two identifiers give four URLs, the first
// identifier with each scheme and then the second with each.
std::vector<std::string> SystemSettingsRouter::candidateURLs(
    const std::vector<std::string_view>& identifiers) {
    std::vector<std::string> urls;
    for (std::string_view identifier : identifiers) {
        for (std::string_view scheme : kUrlSchemes)
            urls.push_back(std::string(scheme) + ":" + std::string(identifier));
    }
    return urls;
}

std::vector<std::string> SystemSettingsRouter::paneIdentifiers(SettingsPane pane) {
    std::vector<std::string> urls;
    // This pane alone also has URLs without an identifier: the two bare schemes come first, then
    // its one identifier with both schemes, four URLs in all.
    if (pane == SettingsPane::system) {
        for (std::string_view scheme : kUrlSchemes) urls.push_back(std::string(scheme) + ":");
    }
    for (auto& url : candidateURLs(paneTable()[static_cast<std::size_t>(pane)].identifiers)) {
        urls.push_back(std::move(url));
    }
    return urls;
}

bool SystemSettingsRouter::open(SettingsPane pane) {
    // The workspace's open answers false when no application handles the URL, so asking for the
    // handler first and opening are one step here.
    for (const std::string& url : paneIdentifiers(pane)) {
        if (!isValidURL(url) && url.back() != ':') continue;
        if (workspace_.openURL(url)) return true;
    }
    logger_.debug("Unable to open System Settings pane: " + std::string(paneDescription(pane)));
    return false;
}

}  // namespace qvt
