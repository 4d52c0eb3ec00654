/*
 * Checks a workspace that starts a new copy of the program when asked for a new instance of the
 * shell's own bundle, and passes other opens and lookups to the simulated Mac. The start is a
 * callback that counts its calls and returns a result set by the test, so no process is launched.
 * Completions arrive later on the main queue, so the helper asks, then runs the runtime until
 * idle.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/entry/RoutingWorkspace.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

class RoutingWorkspaceTest : public ::testing::Test {
protected:
    // An empty return means the completion did not run at all, as distinct from a failed open. The
    // callback writes to a local variable, so the runtime has to run before this returns.
    std::optional<Result<void>> open(const std::string& path, OpenApplicationOptions options) {
        std::optional<Result<void>> outcome;
        workspace.openApplication(path, options, [&](Result<void> opened) {
            EXPECT_TRUE(mac.runtime.mainQueue().isCurrent());
            outcome = std::move(opened);
        });
        EXPECT_FALSE(outcome) << "the completion comes later, on the main queue";
        mac.runtime.runUntilIdle();
        return outcome;
    }

    // The order matters: ownPath and workspace are both initialised from mac.
    sim::SimMac mac;
    std::string ownPath = mac.bundles.mainBundle().path;
    int started = 0;
    Result<void> startResult;
    RoutingWorkspace workspace{mac.workspace, mac.runtime, mac.bundles, [this] {
                                   ++started;
                                   return startResult;
                               }};
};

TEST_F(RoutingWorkspaceTest, ANewInstanceOfTheShellStartsANewCopyOfTheProgram) {
    auto opened = open(ownPath, {.activates = true, .createsNewApplicationInstance = true});
    ASSERT_TRUE(opened && opened->ok());
    EXPECT_EQ(started, 1);
}

TEST_F(RoutingWorkspaceTest, TheOwnBundleIsTheOneTheShellHasWhenTheRestartIsAskedFor) {
    // The bundle's path changes after the workspace was built, so a path remembered at
    // construction would not match here.
    BundleInfo own = mac.bundles.mainBundle();
    own.path = "/opt/build/Quorvantile.app";
    mac.bundles.setMainBundle(own);
    auto opened = open(own.path, {.activates = true, .createsNewApplicationInstance = true});
    ASSERT_TRUE(opened && opened->ok());
    EXPECT_EQ(started, 1);
}

TEST_F(RoutingWorkspaceTest, AFailedStartIsTheOpensFailure) {
    startResult = makeError("launch_failed", "no such file");
    auto opened = open(ownPath, {.activates = true, .createsNewApplicationInstance = true});
    ASSERT_TRUE(opened && !opened->ok());
    EXPECT_EQ(opened->error().code, "launch_failed");
}

TEST_F(RoutingWorkspaceTest, EverythingElseIsTheSimulatedMacs) {
    ASSERT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"}));
    auto notes = *mac.workspace.pathForApplication("com.apple.Notes");
    auto opened = open(notes, {.activates = true, .createsNewApplicationInstance = true});
    ASSERT_TRUE(opened && opened->ok());
    (void)open(ownPath, {.activates = true, .createsNewApplicationInstance = false});
    // Each open meets just one of the two conditions: Notes asks for a new instance of another
    // app, and the own path asks for no new instance.
    EXPECT_EQ(started, 0);
    using Opened = sim::SimWorkspace::OpenedApplication;
    EXPECT_EQ(mac.workspace.openedApplications(), (std::vector<Opened>{{notes, true, true}, {ownPath, true, false}}));
    EXPECT_EQ(workspace.pathForApplicationNamed("Notes"), std::optional<std::string>(notes));
    EXPECT_EQ(workspace.runningApplications(), mac.workspace.runningApplications());
}

}  // namespace
}  // namespace qvt
