// The simulated Mac's window capture: pictures at the window's size in its application's colour,
// answered later on the runtime's queues, with the failures and delays a test chooses.
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenario.h"

namespace qvt::sim {
namespace {

// The fixture starts from a Mac that already permits screen capture and has two running
// applications, so a test that wants a refusal must revoke the permission itself. Each test gets a
// new instance, and so no windows, delays or injected failures carry over.
class SimScreenCaptureTest : public ::testing::Test {
protected:
    SimScreenCaptureTest() {
        mac.privacy.grant(PrivacyService::screenCapture);
        for (const char* id : {"com.example.one", "com.example.two"}) {
            EXPECT_TRUE(mac.workspace.installApp({.name = id, .bundleIdentifier = id}).ok());
            // Process identifiers are kept in launch order, so pids[0] belongs to com.example.one
            // and pids[1] to com.example.two.
            pids.push_back(mac.workspace.launchApp(id)->processIdentifier);
        }
    }
    std::uint32_t open(int pid, Size size) {
        return mac.desktop.openWindow(pid, {.title = "Title", .frame = {{10, 10}, size}});
    }
    // Pixels are read as rows of four bytes with no padding: in a 300 wide image, (150, 150)
    // starts at byte (150 * 300 + 150) * 4 = 180600. Nothing checks the range, so x and y must lie
    // inside the image. The bytes are copied out, which lets callers pass a temporary image.
    static std::array<std::uint8_t, 4> at(const CapturedImage& image, int x, int y) {
        const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    SimMac mac;
    std::vector<int> pids;
};

TEST_F(SimScreenCaptureTest, DrawsTheWindowAtItsSizeInItsApplicationsColour) {
    auto first = open(pids[0], {300, 200});
    auto second = open(pids[0], {120, 90});
    auto other = open(pids[1], {300, 200});
    auto image = mac.screenCapture.drawWindow(first);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(std::pair(image->width, image->height), std::pair(300, 200));
    EXPECT_EQ(image->rgba.size(), 300u * 200 * 4);
    EXPECT_EQ(at(*image, 0, 0)[3], 0) << "rounded corners are transparent";
    EXPECT_EQ(at(*image, 299, 199)[3], 0);
    const auto body = at(*image, 150, 150);
    EXPECT_EQ(body[3], 255);
    // The second window is only 120 by 90, so it needs its own sample point, below the title bar
    // and clear of the corners.
    EXPECT_EQ(at(*mac.screenCapture.drawWindow(second), 60, 80), body) << "one colour per application";
    EXPECT_NE(at(*mac.screenCapture.drawWindow(other), 150, 150), body);
    const auto bar = at(*image, 290, 3);
    EXPECT_LT(bar[0] + bar[1] + bar[2], body[0] + body[1] + body[2]) << "a darker title bar";
    EXPECT_EQ(mac.screenCapture.drawWindow(9999).error().code, "window_not_found");
}

TEST_F(SimScreenCaptureTest, AnswersLaterWithTheChosenDelaysAndFailures) {
    auto window = open(pids[0], {300, 200});
    std::optional<Result<CapturedImage>> answer;
    auto capture = [&] {
        // Clearing the old answer first keeps a result from an earlier capture from satisfying the
        // next check.
        answer.reset();
        mac.screenCapture.captureWindowImage({window, "Title", pids[0]}, {.width = 30, .height = 20},
                                             [&](Result<CapturedImage> image) { answer = std::move(image); });
    };
    mac.screenCapture.setCaptureDelay(1.5);
    capture();
    EXPECT_FALSE(answer) << "never inside the call";
    // The two steps add up to the 1.5 second delay, which pins the answer to its due time and not
    // merely to some later moment.
    mac.runtime.advance(1.4);
    EXPECT_FALSE(answer);
    mac.runtime.advance(0.1);
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(mac.screenCapture.lastConfiguration().width, 30);

    mac.screenCapture.setCaptureDelay(0);
    mac.screenCapture.failCapture(window, true);
    capture();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(answer->error().code, "capture_failed");
    // The injected failure is not switched off before the permission goes, so this also shows that
    // a missing permission is reported ahead of it.
    mac.privacy.revoke(PrivacyService::screenCapture);
    capture();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(answer->error().code, "permission_denied");
    // One success, one injected failure and one refusal: failed attempts are counted as well.
    EXPECT_EQ(mac.screenCapture.captureCount(), 3);
}

TEST_F(SimScreenCaptureTest, ListsEveryWindowUnlessAskedForOnScreenOnes) {
    auto shown = open(pids[0], {300, 200});
    auto minimised = open(pids[1], {300, 200});
    mac.desktop.setMinimized(minimised, true);
    std::vector<std::uint32_t> ids;
    auto list = [&](bool onScreenOnly) {
        ids.clear();
        mac.screenCapture.shareableWindows({.onScreenWindowsOnly = onScreenOnly}, [&](auto windows) {
            for (const auto& window : windows.value()) ids.push_back(window.windowID);
        });
        // The list arrives through the runtime, so the queues must run before ids is read.
        mac.runtime.runUntilIdle();
        return ids;
    };
    // The vectors compare in order, so this also fixes the sequence: the window opened last comes
    // first, even when minimised.
    EXPECT_EQ(list(false), (std::vector<std::uint32_t>{minimised, shown}));
    EXPECT_EQ(list(true), (std::vector<std::uint32_t>{shown}));
    mac.screenCapture.failShareableContent(true);
    std::optional<Error> error;
    mac.screenCapture.shareableWindows({}, [&](auto windows) { error = windows.error(); });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(error->code, "capture_failed");
}

TEST(SimScenarioPrivacy, GrantsWhatTheScenarioAllowsAndRefusesUnknownNames) {
    SimMac mac;
    auto scenario = SimScenario::parse(R"({"scenario": 1, "privacy": ["screenRecording", "accessibility"]})");
    ASSERT_TRUE(scenario.ok());
    ASSERT_TRUE(scenario->applyTo(mac).ok());
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::screenCapture));
    EXPECT_TRUE(mac.privacy.isGranted(PrivacyService::accessibility));
    EXPECT_FALSE(mac.privacy.isGranted(PrivacyService::fullDiskAccess));
    // An unknown service name and a bare string in place of an array both fail in parse, before
    // anything could be applied to a Mac.
    EXPECT_FALSE(SimScenario::parse(R"({"scenario": 1, "privacy": ["camera"]})").ok());
    EXPECT_FALSE(SimScenario::parse(R"({"scenario": 1, "privacy": "screenRecording"})").ok());
}

}  // namespace
}  // namespace qvt::sim
