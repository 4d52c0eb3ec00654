/*
 * Checks that preference calls are routed by domain: the standard defaults domain goes to one
 * store, the Dock's domain to the other. Two in-memory stores stand behind the router, so a test
 * can look into both and see which one a call reached.
 */
#include <gtest/gtest.h>

#include "app/entry/RoutingPreferences.h"
#include "platform/sim/MemoryPreferences.h"

namespace qvt {
namespace {

TEST(RoutingPreferences, TheShellsOwnDomainGoesToItsFilesAndEveryOtherToTheMac) {
    sim::MemoryPreferences files, mac;
    RoutingPreferences routed(files, mac);

    ASSERT_TRUE(routed.setValue(kStandardDefaultsDomain, "quorvantile.settings", "{}"));
    ASSERT_TRUE(routed.setValue("com.apple.dock", "autohide", true));
    ASSERT_TRUE(routed.synchronize("com.apple.dock"));

    EXPECT_EQ(files.domainContents(kStandardDefaultsDomain),
              (PlistValue::Dictionary{{"quorvantile.settings", "{}"}}));
    EXPECT_TRUE(files.domainContents("com.apple.dock").empty());
    EXPECT_EQ(mac.domainContents("com.apple.dock"), (PlistValue::Dictionary{{"autohide", true}}));
    EXPECT_EQ(mac.synchronizeCount("com.apple.dock"), 1);
    EXPECT_EQ(files.synchronizeCount("com.apple.dock"), 0);
    EXPECT_EQ(routed.value("com.apple.dock", "autohide"), PlistValue(true));
    EXPECT_EQ(routed.keys(kStandardDefaultsDomain), std::vector<std::string>{"quorvantile.settings"});
}

TEST(RoutingPreferences, FailuresComeBackFromTheStoreThatFailed) {
    sim::MemoryPreferences files, mac;
    RoutingPreferences routed(files, mac);
    // Only the second store refuses writes, and only for the Dock's domain. Removing the same key
    // from the standard domain therefore still succeeds, which shows that the result is the chosen
    // store's own.
    mac.failWrites("com.apple.dock", true);
    EXPECT_FALSE(routed.removeValue("com.apple.dock", "autohide"));
    EXPECT_TRUE(routed.removeValue(kStandardDefaultsDomain, "autohide"));
}

}  // namespace
}  // namespace qvt
