/*
 * Runs XkbInputSources against a private X server with a US and a German layout, first directly
 * and then through LanguageInputSourceProvider. SetUp loads the layouts before it opens the
 * sources, so both tests start with us as the current one. Changes reported by the display arrive
 * as callbacks, for which the tests run the main loop.
 */
#include <gtest/gtest.h>

#include "platform/linux/HostRuntime.h"
#include "platform/linux/XkbInputSources.h"
#include "platform/sim/SimLog.h"
#include "services/input/LanguageInputSourceProvider.h"
#include "support/MainLoop.h"
#include "support/PrivateXServer.h"

namespace qvt {
namespace {

using test::MainLoop;

constexpr const char* kUS = "org.x.keyboard.layout.us";
constexpr const char* kGerman = "org.x.keyboard.layout.de";

class XkbInputSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning()) << "Xvfb is missing; scripts/bootstrap installs it";
        ASSERT_TRUE(x.run({"setxkbmap", "-layout", "us,de"})) << "setxkbmap is missing (x11-xkb-utils)";
        sources = host::XkbInputSources::open(x.display());
        ASSERT_TRUE(sources);
    }

    // Members are destroyed in reverse order, so sources goes first, while the runtime and the X
    // server still exist.
    test::PrivateXServer x;
    host::HostRuntime runtime;
    std::unique_ptr<host::XkbInputSources> sources;
};

TEST_F(XkbInputSourcesTest, ListsTheDisplaysLayoutsAndLocksAGroup) {
    // The list follows the order given to setxkbmap: us first, de second.
    auto listed = sources->enabledKeyboardSources();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, kUS);
    EXPECT_EQ(listed[1].id, kGerman);
    EXPECT_EQ(listed[1].localizedName, "German");
    EXPECT_EQ(sources->currentKeyboardSourceId(), kUS);

    int changes = 0;
    auto token = sources->observeChanges(runtime.mainQueue(), [&] { ++changes; });
    EXPECT_EQ(sources->selectSource(kGerman), 0);
    EXPECT_EQ(sources->currentKeyboardSourceId(), kGerman);
    EXPECT_TRUE(MainLoop::runUntil([&] { return changes > 0; })) << "the display reports the switch";
    // fr is not among the layouts SetUp loaded, so choosing it must give a non-zero status.
    EXPECT_NE(sources->selectSource("org.x.keyboard.layout.fr"), 0);
}

TEST_F(XkbInputSourcesTest, TheLanguageIndicatorSwitchesTheLayout) {
    sim::SimLog log;
    auto provider = LanguageInputSourceProvider::create(*sources, runtime, log, "en");
    std::vector<LanguageInputSourceSnapshot> published;
    provider->startObserving([&](const auto& snapshot) { published.push_back(snapshot); });
    auto snapshot = provider->snapshot();
    ASSERT_EQ(snapshot.sources.size(), 2u);
    EXPECT_EQ(snapshot.currentId, kUS);
    EXPECT_EQ(snapshot.sources[0].shortDetail, "US");

    EXPECT_TRUE(provider->selectSource(kGerman));
    // No main loop has run since selectSource, so the provider must publish its own switch before
    // that call returns.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].currentId, kGerman);
    // Another client switches back; the indicator hears of it.
    auto otherClient = host::XkbInputSources::open(x.display());
    ASSERT_TRUE(otherClient);
    ASSERT_EQ(otherClient->selectSource(kUS), 0);
    // This switch was made on another connection, so its snapshot can arrive only through the
    // display's report while the main loop runs.
    ASSERT_TRUE(MainLoop::runUntil([&] { return published.size() >= 2; }));
    EXPECT_EQ(published.back().currentId, kUS);
}

}  // namespace
}  // namespace qvt
