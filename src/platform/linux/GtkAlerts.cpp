#include "platform/linux/GtkAlerts.h"

#include <gtk/gtk.h>

namespace qvt::host {

namespace {

GtkMessageType messageType(AlertStyle style) {
    switch (style) {
        case AlertStyle::informational: return GTK_MESSAGE_INFO;
        case AlertStyle::critical: return GTK_MESSAGE_ERROR;
        case AlertStyle::warning: return GTK_MESSAGE_WARNING;
    }
    return GTK_MESSAGE_WARNING;
}

}  // namespace

std::optional<std::size_t> GtkAlerts::runModal(const AlertSpec& alert) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(alert.style),
                                               GTK_BUTTONS_NONE, "%s", alert.messageText.c_str());
    if (!alert.informativeText.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 alert.informativeText.c_str());
    }
    // Button responses are their indices; GTK's own responses (closing the dialog) are negative.
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[i].c_str(), static_cast<gint>(i));
    }
    if (!alert.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    if (response < 0 || static_cast<std::size_t>(response) >= alert.buttons.size()) return std::nullopt;
    return static_cast<std::size_t>(response);
}

}  // namespace qvt::host
