/*
 * Answers settings searches from a fixed table of pages and controls, plus three fixed shortcuts.
 * A query is lower-cased and looked for as a substring in each row's lower-cased title and
 * subtitle and in its keywords; matches keep table order, without ranking. The combined search
 * takes the table's matches first, adds the shortcuts whose title matches and whose id is new,
 * then cuts the list to the limit. The table and its lowered copy are built once and linked by
 * index, so both must keep the same length and order.
 */
#include "app/search/SettingsSearchCatalogue.h"

#include <algorithm>
#include <set>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

constexpr int kMaxLimit = 60;

// Keeps a limit between 1 and 60: 0 and -5 give 1, 200 gives 60. The lower bound also matters for
// the casts to size_t below, where a negative number would turn into a huge limit.
int clampLimit(int limit) {
    return std::clamp(limit, 1, kMaxLimit);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A row holds id, title, subtitle, tab, anchor and keywords, in that order. The order of the rows
// is the order of the results, so a small limit keeps the earlier ones, and each page's own row
// stands before the rows of its controls. A row for a whole page has no anchor. Anchors do not
// follow from ids: "settings:taskbar:autoHide" has "taskbar-auto-hide", so both are written out.
const std::vector<SettingsSearchItem>& catalogue() {
    static const std::vector<SettingsSearchItem> rows = {
        {"settings:dashboard",
         "Overview",
         "Settings",
         "dashboard",
         std::nullopt,
         {"overview", "dashboard", "home"}},
        {"settings:dashboard:wifi",
         "Wi-Fi Network",
         "Settings > Overview",
         "dashboard",
         "dashboard-wifi",
         {"wifi", "wireless", "network"}},
        {"settings:dashboard:bluetooth",
         "Bluetooth",
         "Settings > Overview",
         "dashboard",
         "dashboard-bluetooth",
         {"bluetooth", "devices", "pairing"}},
        {"settings:dashboard:focus",
         "Do Not Disturb",
         "Settings > Overview",
         "dashboard",
         "dashboard-focus",
         {"focus", "dnd", "do not disturb", "notifications"}},
        {"settings:dashboard:brightness",
         "Brightness",
         "Settings > Overview",
         "dashboard",
         "dashboard-brightness",
         {"brightness", "display", "screen"}},
        {"settings:display",
         "Display",
         "Settings > Display",
         "display",
         std::nullopt,
         {"display", "screen", "brightness", "resolution"}},
        {"settings:display:brightness",
         "Brightness",
         "Settings > Display",
         "display",
         "display-brightness",
         {"brightness", "screen", "display"}},
        {"settings:display:trueTone",
         "True Tone",
         "Settings > Display",
         "display",
         "display-true-tone",
         {"true tone", "color", "temperature"}},
        {"settings:display:resolution",
         "Resolution",
         "Settings > Display",
         "display",
         "display-resolution",
         {"resolution", "scale", "dpi"}},
        {"settings:display:refresh",
         "Refresh Rate",
         "Settings > Display",
         "display",
         "display-refresh-rate",
         {"refresh", "hz", "rate"}},
        {"settings:taskbar",
         "Taskbar",
         "Settings > Taskbar",
         "taskbar",
         std::nullopt,
         {"taskbar", "pins", "alignment", "auto-hide", "badges", "combine", "overflow"}},
        {"settings:taskbar:alignment",
         "Taskbar alignment",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-alignment",
         {"alignment", "center", "left"}},
        {"settings:taskbar:size",
         "Taskbar size",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-size",
         {"size", "small", "medium", "large"}},
        {"settings:taskbar:windowScope",
         "Window visibility",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-window-scope",
         {"window", "visibility", "scope", "display"}},
        {"settings:taskbar:combine",
         "Combine buttons",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-combine-mode",
         {"combine", "group", "buttons"}},
        {"settings:taskbar:autoHide",
         "Automatically hide the taskbar",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-auto-hide",
         {"auto-hide", "autohide", "hide"}},
        {"settings:taskbar:allDisplays",
         "Show taskbar on all displays",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-all-displays",
         {"all displays", "multi-monitor", "monitors"}},
        {"settings:taskbar:badges",
         "Show badges on apps",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-badges",
         {"badges", "notifications", "dots"}},
        {"settings:taskbar:weather",
         "Show weather widget",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-weather-widget",
         {"weather", "widget", "tray"}},
        {"settings:taskbar:desktopCorner",
         "Show desktop corner",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-desktop-corner",
         {"desktop", "corner", "show desktop"}},
        {"settings:taskbar:dockHideOnLaunch",
         "Auto-hide macOS Dock on launch",
         "Settings > Taskbar",
         "taskbar",
         "dock-hide-on-launch",
         {"dock", "auto-hide", "autohide", "macos dock"}},
        {"settings:taskbar:dockRestoreOnQuit",
         "Restore Dock on quit",
         "Settings > Taskbar",
         "taskbar",
         "dock-restore-on-quit",
         {"dock", "restore", "quit", "exit"}},
        {"settings:taskbar:dockConfirmRestoreOnQuit",
         "Ask before restoring Dock",
         "Settings > Taskbar",
         "taskbar",
         "dock-confirm-restore-on-quit",
         {"dock", "confirm", "prompt", "restore"}},
        {"settings:taskbar:pins",
         "Pinned apps",
         "Settings > Taskbar",
         "taskbar",
         "taskbar-pins",
         {"pinned", "pins", "taskbar pins"}},
        {"settings:timeLanguage",
         "Time & Language",
         "Settings > Time & Language",
         "timeLanguage",
         std::nullopt,
         {"time", "language", "clock", "calendar", "date"}},
        {"settings:timeLanguage:format",
         "Time format",
         "Settings > Time & Language",
         "timeLanguage",
         "calendar-time-format",
         {"time format", "24-hour", "12-hour"}},
        {"settings:timeLanguage:seconds",
         "Show seconds",
         "Settings > Time & Language",
         "timeLanguage",
         "calendar-show-seconds",
         {"seconds", "clock"}},
        {"settings:timeLanguage:systemLocale",
         "Use system locale",
         "Settings > Time & Language",
         "timeLanguage",
         "calendar-locale-system",
         {"locale", "system", "language"}},
        {"settings:timeLanguage:customLocale",
         "Custom locale",
         "Settings > Time & Language",
         "timeLanguage",
         "calendar-locale-custom",
         {"locale", "custom", "language"}},
        {"settings:personalization",
         "Theme",
         "Settings > Theme",
         "personalization",
         std::nullopt,
         {"theme", "colors", "accent", "personalization"}},
        {"settings:system",
         "System",
         "Settings > System",
         "system",
         std::nullopt,
         {"system", "about", "updates", "device"}},
    };
    return rows;
}

// The catalogue's texts lower-cased once, since every keystroke compares against all of them.
struct LoweredRow {
    std::string title;
    std::string subtitle;
};

const std::vector<LoweredRow>& loweredRows() {
    // Filled on first use and then kept; a local static is initialised once even if first calls
    // coincide.
    static const std::vector<LoweredRow> rows = [] {
        std::vector<LoweredRow> lowered;
        // One entry per catalogue row, in the same order, since rowMatches pairs the two by index.
        for (const auto& row : catalogue())
            lowered.push_back({lowercased(row.title), lowercased(row.subtitle)});
        return lowered;
    }();
    return rows;
}

// Needs an index within the catalogue and a query already in lower case. The subtitle counts too,
// so "taskbar" finds each row of that page, and "settings" finds the whole catalogue.
bool rowMatches(std::size_t index, std::string_view query) {
    const auto& lowered = loweredRows()[index];
    if (contains(lowered.title, query) || contains(lowered.subtitle, query)) return true;
    // Keywords are compared as written, so they have to be lower case in the table; a capital
    // letter could not match a lowered query.
    const auto& keywords = catalogue()[index].keywords;
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view keyword) { return contains(keyword, query); });
}

}  // namespace

// The span views the static table, so it stays valid after the call and copies nothing.
std::span<const SettingsSearchItem> settingsSearchCatalogue() {
    return catalogue();
}

// The row's texts are copied into strings the item owns. The bundle identifier, path, address,
// icon and timestamp stay unset, as opening a settings result needs only the tab and anchor.
SearchResultItemPayload settingsItem(const SettingsSearchItem& row) {
    SearchResultItemPayload item;
    item.id = std::string(row.id);
    item.kind = "settings";
    item.title = std::string(row.title);
    item.subtitle = std::string(row.subtitle);
    item.settingsTab = std::string(row.tab);
    if (row.anchor) item.settingsAnchor = std::string(*row.anchor);
    return item;
}

// No query, an empty one and one of whitespace alone all list the rows from the top up to the
// limit. "bright" finds three: both Brightness rows by title and, between them, the Display page
// by keyword.
std::vector<SearchResultItemPayload> matchSettingsSearchItems(std::optional<std::string_view> query,
                                                              int limit) {
    const auto max = static_cast<std::size_t>(clampLimit(limit));
    std::string needle = query ? lowercased(trimmingWhitespaceAndNewlines(*query)) : std::string();
    std::vector<SearchResultItemPayload> items;
    const auto& rows = catalogue();
    // Stops as soon as the limit is reached, so the rest of the table is not compared.
    for (std::size_t i = 0; i < rows.size() && items.size() < max; ++i) {
        if (needle.empty() || rowMatches(i, needle)) items.push_back(settingsItem(rows[i]));
    }
    return items;
}

std::vector<SearchResultItemPayload> fixedSearchItems(const std::optional<std::string>& documentsPath) {
    SearchResultItemPayload settings{.id = "settings:dashboard", .kind = "settings", .title = "Settings"};
    settings.subtitle = "Quorvantile";
    settings.settingsTab = "dashboard";
    SearchResultItemPayload terminal{.id = "terminal", .kind = "app", .title = "Terminal"};
    terminal.subtitle = "App";
    terminal.bundleId = "com.apple.Terminal";
    SearchResultItemPayload documents{.id = "finder:documents", .kind = "finder", .title = "Documents"};
    documents.subtitle = "Folder";
    // May be absent; the item is offered all the same, and the opener then looks up the folder
    // itself.
    documents.path = documentsPath;
    return {settings, terminal, documents};
}

std::vector<SearchResultItemPayload> settingsSearchResults(std::optional<std::string_view> query, int limit,
                                                           const std::optional<std::string>& documentsPath) {
    const auto max = static_cast<std::size_t>(clampLimit(limit));
    // Keeps no query apart from an empty one, and has to outlive the matching call below, which
    // receives a view of this text.
    std::optional<std::string> lowered;
    if (query) lowered = lowercased(*query);
    auto items = matchSettingsSearchItems(lowered, static_cast<int>(max));
    // The ids already listed; a shortcut joins the list only if its id can still be inserted.
    std::set<std::string> ids;
    for (const auto& item : items) ids.insert(item.id);
    for (auto& fixed : fixedSearchItems(documentsPath)) {
        // Only the title of a shortcut is compared, not its subtitle: "docu" finds Documents here,
        // "folder" does not.
        const bool matches = !lowered || lowered->empty() || contains(lowercased(fixed.title), *lowered);
        // The fixed "Settings" item opens the same page as the catalogue's first row; one result
        // per id keeps the list free of twins.
        if (matches && ids.insert(fixed.id).second) items.push_back(std::move(fixed));
    }
    // The shortcuts can push the list past the limit, and as they come last they are cut first: at
    // limit 8 without a query, eight rows plus Terminal and Documents make ten, and the last two
    // go.
    if (items.size() > max) items.resize(max);
    return items;
}

}  // namespace qvt
