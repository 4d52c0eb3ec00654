// Modal alerts on GTK: the dialog is answered from inside its own nested main loop.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/linux/GtkAlerts.h"

namespace qvt::host {
namespace {

// Presses the response of the first dialog on screen once the nested loop is running.
gboolean answerDialog(gpointer response) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            gtk_dialog_response(GTK_DIALOG(item->data), GPOINTER_TO_INT(response));
            break;
        }
    }
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

TEST(GtkAlertsGui, AnswersTheIndexOfThePressedButtonOrNothingWhenClosed) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "the GUI tests run under a virtual X server";
    GtkAlerts alerts;
    AlertSpec spec{AlertStyle::informational,
                   "Restore macOS Dock?",
                   "Restore before quitting?",
                   {"Restore & Quit", "Quit Without Restoring", "Cancel"}};
    g_idle_add(answerDialog, GINT_TO_POINTER(1));
    EXPECT_EQ(alerts.runModal(spec), std::optional<std::size_t>(1));
    g_idle_add(answerDialog, GINT_TO_POINTER(GTK_RESPONSE_DELETE_EVENT));
    EXPECT_EQ(alerts.runModal(spec), std::nullopt);
}

}  // namespace
}  // namespace qvt::host
