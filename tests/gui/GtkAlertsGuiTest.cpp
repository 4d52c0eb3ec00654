// Alerts on GTK: a message dialog that the main loop keeps serving around, answered through its
// "response" signal, and taken away unanswered when its handle or the adapter goes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/GtkAlerts.h"
#include "platform/linux/HostRuntime.h"
#include "support/MainLoop.h"

namespace qvt::host {
namespace {

using test::MainLoop;

// The order of the buttons matters: a press is reported as an index into this list, so "Quit
// Without Restoring" answers 1.
const AlertSpec kQuestion{AlertStyle::informational,
                          "Restore macOS Dock?",
                          "Restore before quitting?",
                          {"Restore & Quit", "Quit Without Restoring", "Cancel"}};

// The alert dialogs on screen now.
std::vector<GtkDialog*> visibleDialogs() {
    std::vector<GtkDialog*> found;
    // GTK lists hidden toplevels and ordinary windows too, hence the check of type and visibility
    // below. The list belongs to the caller, the widgets in it do not, so freeing the list leaves
    // the dialogs alone.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found.push_back(GTK_DIALOG(item->data));
        }
    }
    g_list_free(windows);
    return found;
}

std::string messageText(GtkDialog* dialog) {
    // Reading a string property yields a newly allocated copy, which is freed once it is in the
    // std::string. A null text becomes an empty string.
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

class GtkAlertsGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the GUI tests run under a virtual X server";
    }
    // Runs after the test's own alerts and handles have been destroyed. Draining first lets
    // pending work finish, so a dialog still visible here has really been left behind.
    void TearDown() override {
        MainLoop::drain();
        EXPECT_TRUE(visibleDialogs().empty()) << "no dialog outlives its alert";
    }

    Alerts::Completion record() {
        return [this](std::optional<std::size_t> pressed) { answers.push_back(pressed); };
    }

    HostRuntime runtime;
    std::vector<std::optional<std::size_t>> answers;
};

TEST_F(GtkAlertsGui, TheMainQueueRunsWhileTheAlertIsUpAndAPressedButtonCompletesIt) {
    GtkAlerts alerts;
    // Declared apart from its assignment because the completion captures it by reference and
    // resets it.
    std::unique_ptr<PresentedAlert> shown;
    // The owner lets go of its alert from inside the completion, as the quit question's owner does.
    shown = alerts.present(kQuestion, [&](std::optional<std::size_t> pressed) {
        answers.push_back(pressed);
        shown.reset();
    });
    EXPECT_TRUE(answers.empty()) << "present returns before anything is answered";

    int ticks = 0;
    auto timer = runtime.scheduleRepeating(runtime.mainQueue(), 0.01, 0, [&] {
        // The press waits for the third tick, which can arrive only if the main queue is served
        // while the dialog is up.
        if (++ticks < 3) return;
        // The user presses the second button after the timer has ticked a few times.
        auto dialogs = visibleDialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(messageText(dialogs[0]), "Restore macOS Dock?");
        // The dialog's response ids are the button indexes, so looking up response 1 must find the
        // second button.
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialogs[0], 1);
        ASSERT_TRUE(GTK_IS_BUTTON(button));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "Quit Without Restoring");
        gtk_button_clicked(GTK_BUTTON(button));
    });
    ASSERT_TRUE(MainLoop::runUntil([&] { return !answers.empty(); }));
    // Stopped before the drain below: a further tick would find no dialog and fail the size check
    // in the timer's body.
    timer.reset();
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(answers, (std::vector<std::optional<std::size_t>>{1}));
    EXPECT_EQ(shown, nullptr);
    MainLoop::drain();
    EXPECT_EQ(answers.size(), 1u) << "one answer only";
}

TEST_F(GtkAlertsGui, ClosingTheDialogAnswersNothing) {
    GtkAlerts alerts;
    auto shown = alerts.present(kQuestion, record());
    auto dialogs = visibleDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    // GTK delivers the close request from the main loop, so the answer is waited for. The
    // completion does run, once and with no index, unlike when the handle is dropped.
    gtk_window_close(GTK_WINDOW(dialogs[0]));
    ASSERT_TRUE(MainLoop::runUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, (std::vector<std::optional<std::size_t>>{std::nullopt}));
}

TEST_F(GtkAlertsGui, DroppingTheHandleTakesTheAlertAwayUnanswered) {
    GtkAlerts alerts;
    auto shown = alerts.present(kQuestion, record());
    ASSERT_EQ(visibleDialogs().size(), 1u);
    shown.reset();
    // Gives a late response the chance to arrive, so that the empty list of answers means
    // something.
    MainLoop::drain();
    EXPECT_TRUE(visibleDialogs().empty());
    EXPECT_TRUE(answers.empty());
}

TEST_F(GtkAlertsGui, DestroyingTheAdapterTakesEveryAlertAwayUnanswered) {
    std::unique_ptr<PresentedAlert> first;
    std::unique_ptr<PresentedAlert> second;
    {
        GtkAlerts alerts;
        first = alerts.present(kQuestion, record());
        second = alerts.present(kQuestion, record());
        ASSERT_EQ(visibleDialogs().size(), 2u);
    }
    MainLoop::drain();
    EXPECT_TRUE(visibleDialogs().empty());
    first.reset();  // handles that outlive the adapter are still safe to drop
    second.reset();
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace qvt::host
