/*
 * Checks that a tool the simulated Mac has is run there, and that other paths fall through to the
 * host.
 */
#include <gtest/gtest.h>

#include "app/entry/RoutingProcesses.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

TEST(RoutingProcesses, ToolsOfTheSimulatedMacRunThereAndEverythingElseOnTheHost) {
    sim::SimMac mac;
    sim::SimProcesses host;
    // The host gets a tool at this path too, so the test shows which side wins when both have it.
    host.installTool("/usr/bin/killall", [](const auto&) { return Result<ProcessOutput>(ProcessOutput{}); });
    host.installTool("/bin/echo", [](const auto& arguments) {
        return Result<ProcessOutput>(ProcessOutput{0, arguments.at(0) + "\n", ""});
    });
    RoutingProcesses processes(mac.processes, host);

    ASSERT_TRUE(processes.launch("/usr/bin/killall", {"Dock"}));
    EXPECT_EQ(mac.dock.restartCount(), 1) << "the simulated Dock restarted";
    EXPECT_TRUE(host.invocations().empty()) << "the host's own killall was never run";

    auto echoed = processes.run("/bin/echo", {"hello"}, 1.0);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->standardOutput, "hello\n");
    EXPECT_TRUE(processes.isExecutableFile("/bin/echo"));
    // Neither side has this path.
    EXPECT_FALSE(processes.isExecutableFile("/no/such/tool"));
}

}  // namespace
}  // namespace qvt
