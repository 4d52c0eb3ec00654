/*
 * Checks how a settings pane name becomes a list of URLs to try and which one is opened, and how
 * sleep and screen lock report their outcome. The router is tested first as a pure table, then
 * against a simulated workspace where URL schemes can lose their handler. The action tests change
 * one simulated Mac step by step, so later checks build on the earlier ones.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/system/SystemActionProvider.h"
#include "services/system/SystemSettingsRouter.h"

namespace qvt {
namespace {

// The newer scheme comes first wherever both are tried; the other is the fallback.
constexpr const char* S = "x-apple.systemsettings:";
constexpr const char* P = "x-apple.systempreferences:";

// Keeps the two schemes of one identifier together, so the expected order is a with S, a with P, b
// with S, b with P. A preferred identifier is thus tried with both schemes before the next one is
// considered.
std::vector<std::string> both(std::initializer_list<std::string> identifiers) {
    std::vector<std::string> urls;
    for (const auto& id : identifiers) {
        urls.push_back(S + id);
        urls.push_back(P + id);
    }
    return urls;
}

TEST(SystemSettingsRouter, EveryPaneTriesItsIdentifiersWithBothSchemesInOrder) {
    // This pane starts with the bare schemes, which carry no identifier, and only then tries the
    // general pane.
    std::vector<std::string> system{S, P};
    for (auto& url : both({"com.apple.preference.general"})) system.push_back(url);
    // Row order is part of the test, since a row's position must equal the index the router gives
    // that name. Identifiers run from the preferred one to the broadest, as with firewall, which
    // ends at the plain security pane.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"system", system},
        {"privacySecurity", both({"com.apple.preference.security", "com.apple.preference.security?Privacy"})},
        {"network", both({"com.apple.preference.network", "com.apple.preference.wifi"})},
        {"wifi", both({"com.apple.preference.wifi", "com.apple.preference.network"})},
        {"bluetooth", both({"com.apple.preference.bluetooth"})},
        {"sound", both({"com.apple.preference.sound"})},
        {"display", both({"com.apple.preference.displays"})},
        {"battery", both({"com.apple.preference.battery"})},
        {"focus",
         both({"com.apple.preference.focus", "com.apple.Focus", "com.apple.preference.notifications"})},
        {"firewall",
         both({"com.apple.preference.security?Firewall", "com.apple.preference.security?Privacy_Firewall",
               "com.apple.preference.security?Privacy", "com.apple.preference.security"})},
        {"sharing", both({"com.apple.preference.sharing"})},
        {"airdrop", both({"com.apple.AirDrop-Handoff-Settings", "com.apple.preference.general"})},
        {"notifications", both({"com.apple.preference.notifications"})},
        {"accessibilitySettings", both({"com.apple.preference.accessibility"})},
        {"keyboard", both({"com.apple.preference.keyboard", "com.apple.preference.language"})},
    };
    // Stops here if a pane is added without a row, so the table cannot fall behind the router.
    ASSERT_EQ(cases.size(), SystemSettingsRouter::kPaneCount);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [name, urls] = cases[i];
        EXPECT_EQ(SystemSettingsRouter::paneIndex(name), i) << name;
        auto pane = SystemSettingsRouter::paneNamed(name);
        // Has to be a fatal check, because the next lines dereference the result.
        ASSERT_TRUE(pane) << name;
        EXPECT_EQ(SystemSettingsRouter::paneDescription(*pane), name);
        EXPECT_EQ(SystemSettingsRouter::paneIdentifiers(*pane), urls) << name;
    }
}

TEST(SystemSettingsRouter, NamesMatchExactly) {
    for (const char* name : {"Wifi", "general", "accessibility", "", "wifi "}) {
        // The index 15 equals the number of panes and serves as the not-found value, one past the
        // last valid index 14. Wrong case, a trailing space and an empty name all end there.
        EXPECT_EQ(SystemSettingsRouter::paneIndex(name), 15u) << name;
        EXPECT_EQ(SystemSettingsRouter::paneNamed(name), std::nullopt) << name;
    }
}

TEST(SystemSettingsRouter, OpensTheFirstCandidateSomeApplicationHandles) {
    sim::SimMac mac;
    SystemSettingsRouter router(mac.workspace, mac.log);
    EXPECT_TRUE(router.open(SettingsPane::system));
    // Exactly one URL is recorded: the search stops at the first candidate that opens.
    EXPECT_EQ(mac.workspace.openedURLs(), (std::vector<std::string>{S}));

    // Only the older scheme has a handler: every pane still opens, with its first identifier.
    mac.workspace.setURLSchemeHandled("x-apple.systemsettings", false);
    EXPECT_TRUE(router.open(SettingsPane::firewall));
    // The fallback changes the scheme before the identifier, so the pane is still the specific
    // firewall one.
    EXPECT_EQ(mac.workspace.openedURLs().back(), std::string(P) + "com.apple.preference.security?Firewall");

    mac.workspace.setURLSchemeHandled("x-apple.systempreferences", false);
    // With neither scheme handled every candidate fails, and the log names the pane that was asked
    // for.
    EXPECT_FALSE(router.open(SettingsPane::wifi));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Unable to open System Settings pane: wifi"));
}

TEST(SystemActionProvider, SleepAndLockActOnTheSimulatedMacAndReportRefusals) {
    sim::SimMac mac;
    SystemActionProvider actions(mac.system.power, mac.processes, mac.log);
    EXPECT_TRUE(actions.sleep());
    EXPECT_TRUE(mac.system.power.isAsleep);
    // Any status set here other than success must make the call fail, and the number is passed on
    // unchanged to the log.
    mac.system.power.sleepStatus = -536870199;
    EXPECT_FALSE(actions.sleep());
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "IOPMSleepSystem failed (status: -536870199)"));
    // Without a connection to the power system the request cannot be made, which is also reported
    // as false.
    mac.system.power.hasConnection = false;
    EXPECT_FALSE(actions.sleep());

    EXPECT_TRUE(actions.lockScreen());
    EXPECT_TRUE(mac.system.isScreenLocked);
    // Success therefore means that the tool was launched, not that it has finished.
    EXPECT_FALSE(mac.processes.invocations().back().waited) << "the lock tool is not waited for";
    mac.processes.failLaunches(SystemActionProvider::kSessionToolPath, true);
    EXPECT_FALSE(actions.lockScreen());
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "CGSession launch failed"));
    // A missing tool is told apart from one that fails to launch by its own log text, though both
    // return false.
    mac.processes.removeTool(SystemActionProvider::kSessionToolPath);
    EXPECT_FALSE(actions.lockScreen());
    EXPECT_TRUE(
        mac.log.contains(LogLevel::debug, "CGSession tool not found at path: /System/Library/CoreServices"));
}

}  // namespace
}  // namespace qvt
