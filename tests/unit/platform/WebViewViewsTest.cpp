#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/WebViewViews.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimWebView.h"

namespace qvt {
namespace {

// Flyouts opened and closed make a web view each time: the views of those let go are forgotten, so
// the views kept stay as many as the web views shown at once.
TEST(WebViewViews, ViewsOfWebViewsLetGoAreForgottenAsNewOnesAreMade) {
    sim::SimMac mac;
    WebViewViews views;
    auto make = [&] { return Result<std::shared_ptr<View>>(mac.panels.makeView({}, nullptr)); };
    auto lasting = std::make_shared<sim::SimWebView>();
    auto lastingView = views.viewFor(*lasting, make);
    ASSERT_TRUE(lastingView.ok());
    for (int round = 0; round < 30; ++round) {
        auto page = std::make_shared<sim::SimWebView>();
        auto shown = views.viewFor(*page, make);
        ASSERT_TRUE(shown.ok());
        EXPECT_EQ(*views.viewFor(*page, make), *shown) << "the same view while it is held";
        EXPECT_LE(views.keptCount(), 3u);
    }
    EXPECT_EQ(*views.viewFor(*lasting, make), *lastingView);
}

TEST(WebViewViews, AViewThatCouldNotBeMadeIsNotKeptAndIsTriedAgain) {
    sim::SimMac mac;
    WebViewViews views;
    sim::SimWebView page;
    int tries = 0;
    auto failing = [&]() -> Result<std::shared_ptr<View>> {
        ++tries;
        return makeError("unsupported_web_view", "This web view cannot be shown in a panel");
    };
    EXPECT_FALSE(views.viewFor(page, failing).ok());
    EXPECT_EQ(views.keptCount(), 0u);
    auto made = views.viewFor(page, [&] { return Result<std::shared_ptr<View>>(mac.panels.makeView({}, nullptr)); });
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(views.keptCount(), 1u);
}

}  // namespace
}  // namespace qvt
