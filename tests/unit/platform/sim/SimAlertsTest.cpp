/*
 * Checks that an alert shown by present is answered later, by press or close, through its own
 * callback and no more than once. The newest alert on screen takes the answer first. The handle
 * from present keeps an alert up, so letting go of it removes the alert unanswered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/sim/SimAlerts.h"

namespace qvt::sim {
namespace {

using Answers = std::vector<std::optional<std::size_t>>;

const AlertSpec kAlert{AlertStyle::warning, "Delete?", "", {"Delete", "Cancel"}};

TEST(SimAlerts, TheFrontmostAlertIsAnsweredOnceWhenTheTestPresses) {
    SimAlerts alerts;
    Answers first, second;
    auto older = alerts.present(kAlert, [&](auto pressed) { first.push_back(pressed); });
    auto newer = alerts.present(kAlert, [&](auto pressed) { second.push_back(pressed); });
    EXPECT_TRUE(first.empty() && second.empty()) << "nothing is answered inside present";
    EXPECT_EQ(alerts.onScreen().size(), 2u);

    // The press still takes down the newer alert, whose callback gets nullopt, so the next press
    // reaches the older one.
    EXPECT_TRUE(alerts.press(7));  // a button the alert lacks answers nothing
    EXPECT_EQ(second, Answers{std::nullopt});
    EXPECT_TRUE(alerts.press("Cancel"));
    EXPECT_EQ(first, Answers{1});
    EXPECT_FALSE(alerts.press(0)) << "nothing is left on screen";
    EXPECT_FALSE(alerts.close());
    EXPECT_EQ(alerts.shown().size(), 2u);
}

TEST(SimAlerts, AnAlertLetGoOfOrOutlivedByItsAdapterIsNeverAnswered) {
    Answers answers;
    std::unique_ptr<PresentedAlert> outliving;
    {
        SimAlerts alerts;
        auto dropped = alerts.present(kAlert, [&](auto pressed) { answers.push_back(pressed); });
        outliving = alerts.present(kAlert, [&](auto pressed) { answers.push_back(pressed); });
        dropped.reset();
        EXPECT_EQ(alerts.onScreen().size(), 1u);
    }
    // The adapter is already destroyed, so releasing the handle must neither reach for it nor call
    // back.
    outliving.reset();
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace qvt::sim
