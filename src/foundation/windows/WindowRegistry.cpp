/*
 * Builds the table of panel specs once, at construction, and answers lookups from it. The default
 * constructor fills the map through fullTable(), where row() supplies what the rows have in
 * common, while the other constructor takes over a table made elsewhere. spec() hands out a copy
 * of the stored row or of the generic one, so callers hold no reference into the map.
 */
#include "foundation/windows/WindowRegistry.h"

#include <string>
#include <utility>

namespace qvt {

namespace {

// Every panel is present on every Space and may float over full-screen applications.
constexpr WindowCollectionBehavior kPanelBehavior = kCanJoinAllSpaces | kFullScreenAuxiliary;

WindowSpec row(WindowCase windowCase, double width, double height, WindowLevel level) {
    // The route is derived from the case's raw value, so WindowCase::start gives "#/start";
    // changing a raw value also changes the route.
    return WindowSpec{windowCase, "#/" + std::string(rawValue(windowCase)), Size{width, height}, level,
                      kPanelBehavior};
}

WindowRegistry::Specs fullTable() {
    // The taskbar popups (28) float above the taskbar (27), the notifications panel (26) just under it;
    // the settings window is an ordinary window.
    const WindowSpec rows[] = {
        row(WindowCase::taskbar, 1200, 48, 27),
        row(WindowCase::taskbarAppWindows, 360, 320, 28),
        row(WindowCase::taskbarOverflow, 280, 328, 28),
        row(WindowCase::start, 680, 720, kFloatingWindowLevel),
        row(WindowCase::search, 750, 550, kFloatingWindowLevel),
        row(WindowCase::calendar, 750, 450, kFloatingWindowLevel),
        row(WindowCase::quickSettings, 420, 720, kFloatingWindowLevel),
        row(WindowCase::language, 320, 240, kFloatingWindowLevel),
        row(WindowCase::tray, 160, 160, 27),
        row(WindowCase::notifications, 380, 720, 26),
        row(WindowCase::securityDialog, 520, 720, kFloatingWindowLevel),
        row(WindowCase::settings, 1120, 740, kNormalWindowLevel),
    };
    WindowRegistry::Specs specs;
    // emplace keeps a row that is already stored, so if a case were listed twice the first row
    // would win.
    for (const WindowSpec& spec : rows) specs.emplace(spec.id, spec);
    return specs;
}

}  // namespace

WindowRegistry::WindowRegistry() : specs_(fullTable()) {}

WindowRegistry::WindowRegistry(Specs specs) : specs_(std::move(specs)) {}

WindowSpec WindowRegistry::spec(WindowCase windowCase) const {
    auto it = specs_.find(windowCase);
    return it == specs_.end() ? fallbackSpec(windowCase) : it->second;
}

WindowSpec WindowRegistry::fallbackSpec(WindowCase windowCase) {
    return WindowSpec{windowCase, "#/", Size{800, 600}, kFloatingWindowLevel, kPanelBehavior};
}

}  // namespace qvt
