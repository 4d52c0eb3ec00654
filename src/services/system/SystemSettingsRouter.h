// SystemSettingsRouter: opens a named pane of System Settings by trying its candidate URLs in order,
// so that one request works with the System Settings scheme and the older System Preferences one.
//
//   SystemSettingsRouter router(workspace, log);
//   if (auto pane = SystemSettingsRouter::paneNamed("wifi")) router.open(*pane);
//
// Each identifier is tried with both schemes before the next identifier. Thread affinity: main queue.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/Workspace.h"

namespace qvt {

enum class SettingsPane {
    system,
    privacySecurity,
    network,
    wifi,
    bluetooth,
    sound,
    display,
    battery,
    focus,
    firewall,
    sharing,
    airdrop,
    notifications,
    accessibilitySettings,
    keyboard,
};

class SystemSettingsRouter {
public:
    static constexpr std::size_t kPaneCount = 15;
    static constexpr std::string_view kUrlSchemes[] = {"x-apple.systemsettings", "x-apple.systempreferences"};

    SystemSettingsRouter(Workspace& workspace, LogSink& log);

    // The pane index 0...14, or 15 for a name that is none of the panes (exact, case-sensitive).
    static std::size_t paneIndex(std::string_view name);
    static std::optional<SettingsPane> paneNamed(std::string_view name);
    static std::string_view paneDescription(SettingsPane pane);
    static std::vector<std::string> candidateURLs(const std::vector<std::string_view>& identifiers);
    static std::vector<std::string> paneIdentifiers(SettingsPane pane);

    // True when one of the pane's URLs was opened.
    bool open(SettingsPane pane);

private:
    Workspace& workspace_;
    Logger logger_;
};

}  // namespace qvt
