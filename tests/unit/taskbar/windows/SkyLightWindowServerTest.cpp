/*
 * Calls the window server's process and ordering functions through a simulated server that records
 * each call as text and can make a function absent or give it a failing status. The tests compare
 * that record to fix the order and arguments of the calls, and read the returned statuses to tell
 * a skipped step from a failed one. Since the record accumulates over a test, it has to be cleared
 * before a later check that nothing was called.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "taskbar/windows/SkyLightWindowServer.h"

namespace qvt {
namespace {

using F = WindowServerFunction;

class SkyLightTest : public ::testing::Test {
protected:
    SkyLightTest() {
        pid = mac.workspace.launchProcess({.bundleIdentifier = "com.example.app", .localizedName = "App"})
                  .processIdentifier;
        window = mac.desktop.openWindow(pid, {.title = "Main"});
    }
    int pid = 0;
    std::uint32_t window = 0;
    sim::SimMac mac;
    SkyLightWindowServer skyLight{mac.windowServer};
};

TEST_F(SkyLightTest, FrontProcessNeedsBothFunctionsAndZeroStatuses) {
    EXPECT_TRUE(skyLight.setFrontProcess(pid));
    EXPECT_EQ(mac.windowServer.orderingCalls(),
              (std::vector<std::string>{"GetProcessForPID(" + std::to_string(pid) + ")",
                                        "SLPSSetFrontProcessWithOptions(0:" + std::to_string(pid) + ",3)"}));
    // Each case breaks one thing. Where a status is to fail, the absent function is orderWindow,
    // which setFrontProcess doesn't call, so the failure can come only from the status.
    struct Case {
        const char* name;
        F absent;
        std::optional<F> failing;
    } cases[] = {{"noGetProcess", F::getProcessForPID, {}},
                 {"noSetFront", F::setFrontProcessWithOptions, {}},
                 {"unknownProcess", F::orderWindow, F::getProcessForPID},
                 {"refused", F::orderWindow, F::setFrontProcessWithOptions}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulation for each case keeps one case's absent function or status from causing
        // the next one's failure.
        sim::SimMac fresh;
        auto p = fresh.workspace.launchProcess({.bundleIdentifier = "x"}).processIdentifier;
        fresh.windowServer.setFunctionPresent(c.absent, false);
        if (c.failing) fresh.windowServer.setFunctionStatus(*c.failing, -600);
        EXPECT_FALSE(SkyLightWindowServer(fresh.windowServer).setFrontProcess(p));
    }
}

TEST_F(SkyLightTest, OrderingSetsTheFrontWindowThenOrdersItAbove) {
    // The connection number, 1 here, is fetched first because both later calls take it as their
    // first argument.
    auto result = skyLight.orderWindowToFront(window);
    EXPECT_TRUE(result.anySucceeded());
    auto w = std::to_string(window);
    EXPECT_EQ(mac.windowServer.orderingCalls(),
              (std::vector<std::string>{"SLSMainConnectionID()", "SLSSetFrontWindow(1," + w + ")",
                                        "SLSOrderWindow(1," + w + ",1,0)"}));
}

TEST_F(SkyLightTest, AbsentFunctionsAndInvalidNumbersSkipTheirSteps) {
    EXPECT_FALSE(skyLight.orderWindowToFront(0).anySucceeded());
    // 4294967296 is 2^32, one more than a 32-bit window number can hold; cut to 32 bits it would
    // become 0.
    EXPECT_FALSE(skyLight.orderWindowToFront(4294967296LL).anySucceeded());
    EXPECT_TRUE(mac.windowServer.orderingCalls().empty());

    mac.windowServer.setFunctionPresent(F::setFrontWindow, false);
    auto onlyOrder = skyLight.orderWindowToFront(window);
    // An empty status means that the step was not run, while 0 means that it ran and succeeded.
    // One success is enough for anySucceeded().
    EXPECT_EQ(onlyOrder.setFrontStatus, std::nullopt);
    EXPECT_EQ(onlyOrder.orderStatus, 0);

    // setFrontWindow is still absent here, so with the ordering call failing too no step is left
    // to succeed.
    mac.windowServer.setFunctionStatus(F::orderWindow, -1);
    EXPECT_FALSE(skyLight.orderWindowToFront(window).anySucceeded());

    mac.windowServer.clearOrderingCalls();
    mac.windowServer.setFunctionPresent(F::mainConnectionID, false);
    // Without a connection number neither step can be called, although orderWindow is still
    // present.
    EXPECT_FALSE(skyLight.orderWindowToFront(window).anySucceeded());
    EXPECT_TRUE(mac.windowServer.orderingCalls().empty());
}

}  // namespace
}  // namespace qvt
