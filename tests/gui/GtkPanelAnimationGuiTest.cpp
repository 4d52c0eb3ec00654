// Panel animations on GTK: the values move on the window's frame clock instead of jumping, end at
// their final values when the animation's time is up, and give way to a setter called meanwhile.
// The animation's end comes from the simulated runtime, so the test decides when it is due.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/linux/GdkScreens.h"
#include "platform/linux/GtkPanel.h"
#include "platform/linux/GtkPanels.h"
#include "platform/sim/SimMac.h"
#include "support/MainLoop.h"

namespace qvt::host {
namespace {

using test::MainLoop;

constexpr TimingFunction kMenuTiming{0.2, 0, 0, 1};

// Each test starts from a mapped panel at kStart with alpha 0. Two clocks are at work: the main
// loop drives GTK's frame clock in real time, while the simulated runtime stands still until a
// test advances it.
class GtkPanelAnimationGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the GUI tests run under a virtual X server";
        screens_ = std::make_unique<GdkScreens>(gdk_display_get_default());
        // No web views are shown here, so the lookup from a view to its widget has nothing to
        // return.
        panels_ = std::make_unique<GtkPanels>(*screens_, mac_.runtime, [](const WebView&) { return nullptr; });
        auto made = panels_->makePanel({.contentRect = kStart, .canBecomeKey = false, .canBecomeMain = false});
        ASSERT_TRUE(made);
        panel_ = *made;
        panel_->setAlphaValue(0);
        panel_->orderFrontRegardless();
        // The tests depend on ticks of the window's frame clock, so they wait until the window is
        // on screen.
        ASSERT_TRUE(MainLoop::runUntil([&] { return gtk_widget_get_mapped(widget()); }));
    }
    void TearDown() override {
        // The panel goes before the factory that made it. The screens and the simulated runtime,
        // on which the factory was built, are members declared earlier and so go last.
        panel_.reset();
        panels_.reset();
        MainLoop::drain();
    }
    // The unchecked cast relies on the panel having been made by GtkPanels.
    GtkWidget* widget() { return std::static_pointer_cast<GtkPanel>(panel_)->widget(); }

    // The two frames differ in y alone, 300 against 290, so the panel's minY is enough to tell how
    // far the animation has come.
    static constexpr Rect kStart{{200, 300}, {240, 120}};
    static constexpr Rect kEnd{{200, 290}, {240, 120}};

    sim::SimMac mac_;
    std::unique_ptr<GdkScreens> screens_;
    std::unique_ptr<GtkPanels> panels_;
    std::shared_ptr<Panel> panel_;
};

TEST_F(GtkPanelAnimationGui, AFadeAndRiseMoveOnTheFrameClockAndEndAtTheirValues) {
    bool done = false;
    panels_->animate(0.22, kMenuTiming, {{panel_, 1.0, kEnd}}, [&] { done = true; });
    EXPECT_EQ(panel_->frame(), kStart) << "nothing jumps to its end";
    EXPECT_EQ(panel_->alphaValue(), 0);

    ASSERT_TRUE(MainLoop::runUntil([&] { return panel_->frame().minY() < kStart.minY(); }))
        << "the frame clock moves the panel";
    EXPECT_GE(panel_->frame().minY(), kEnd.minY());
    EXPECT_GT(panel_->alphaValue(), 0);
    // However long the wait above took in real time, the simulated clock has not moved, so the
    // animation cannot have ended yet.
    EXPECT_FALSE(done);

    mac_.runtime.advance(0.22);
    EXPECT_TRUE(done);
    EXPECT_EQ(panel_->frame(), kEnd);
    EXPECT_EQ(panel_->alphaValue(), 1);
}

TEST_F(GtkPanelAnimationGui, ASetterCalledMeanwhileKeepsItsValue) {
    panels_->animate(0.16, kMenuTiming, {{panel_, 1.0, kEnd}}, {});
    const Rect elsewhere{{400, 100}, {240, 120}};
    panel_->setFrame(elsewhere, true);
    // Lets the frame clock tick after the setter, when a frame animation still running would
    // overwrite the new position.
    MainLoop::drain();
    mac_.runtime.advance(0.16);
    EXPECT_EQ(panel_->frame(), elsewhere);
    EXPECT_EQ(panel_->alphaValue(), 1) << "the alpha was not set meanwhile, so it ends at its value";
}

TEST_F(GtkPanelAnimationGui, AViewAskingForFramesGetsTheFrameClocksTimesUntilItHasHadEnough) {
    auto view = panels_->makeView({{0, 0}, kStart.size});
    panel_->setContentView(view);
    std::vector<double> frames;
    view->requestFrames([&](double seconds) {
        frames.push_back(seconds);
        // Returning true asks for another frame. The third call finds 3 < 3 false and so ends the
        // request.
        return frames.size() < 3;
    });
    EXPECT_TRUE(frames.empty()) << "frames come from the clock, not at once";
    ASSERT_TRUE(MainLoop::runUntil([&] { return frames.size() == 3; }));
    EXPECT_LT(frames[0], frames[2]);
    // Done: no more frames come, though the panel keeps drawing.
    gtk_widget_queue_draw(widget());
    MainLoop::drain();
    EXPECT_EQ(frames.size(), 3u);
}

}  // namespace
}  // namespace qvt::host
