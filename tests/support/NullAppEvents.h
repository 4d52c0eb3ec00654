// NullAppEvents: an AppEvents that publishes nothing, for tests and benchmarks of one request area;
// override the events a test wants to see.
#pragma once

#include "app/AppEvents.h"

namespace qvt::test {

struct NullAppEvents : AppEvents {
    void publishSettingsChanged(const SettingsSnapshot&) override {}
    void publishPermissionChanged(PermissionKind, PermissionStatus) override {}
    void publishAppWindowsTargetChanged(const std::string&,
                                        const std::optional<std::vector<std::int64_t>>&) override {}
    void publishLanguageSourcesChanged(const LanguageInputSourceSnapshot&) override {}
    void publishCalendarEventsChanged() override {}
    void publishQuickSettingsState(const QuickSettingsSnapshot&) override {}
    void publishTrayItems(const TrayAppSnapshot&) override {}
    void rememberTrayItems(const TrayAppSnapshot&) override {}
};

}  // namespace qvt::test
