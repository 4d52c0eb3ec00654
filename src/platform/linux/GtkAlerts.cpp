#include "platform/linux/GtkAlerts.h"

#include <gtk/gtk.h>

#include <algorithm>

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

GtkWidget* makeDialog(const AlertSpec& alert) {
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
    return dialog;
}

}  // namespace

// One dialog on screen. It holds a reference of its own on the widget while open, so the pointer
// stays valid whatever else happens to the window.
struct GtkAlerts::Dialog {
    GtkWidget* widget = nullptr;
    gulong responseHandler = 0;
    std::size_t buttonCount = 0;
    Completion onComplete;

    void close() {
        if (!widget) return;
        g_signal_handler_disconnect(widget, responseHandler);
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        widget = nullptr;
        onComplete = nullptr;
    }

    static void onResponse(GtkDialog*, gint response, gpointer data) {
        auto* dialog = static_cast<Dialog*>(data);
        std::optional<std::size_t> pressed;
        if (response >= 0 && static_cast<std::size_t>(response) < dialog->buttonCount) {
            pressed = static_cast<std::size_t>(response);
        }
        Completion complete = std::move(dialog->onComplete);
        dialog->close();
        // The owner may destroy the handle, and this dialog with it, inside the completion: nothing
        // here touches the dialog after it.
        if (complete) complete(pressed);
    }
};

class GtkAlerts::Handle final : public PresentedAlert {
public:
    explicit Handle(std::shared_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
    ~Handle() override { dialog_->close(); }

private:
    std::shared_ptr<Dialog> dialog_;
};

GtkAlerts::~GtkAlerts() {
    for (const auto& weak : dialogs_) {
        if (auto dialog = weak.lock()) dialog->close();
    }
}

std::unique_ptr<PresentedAlert> GtkAlerts::present(const AlertSpec& alert, Completion onComplete) {
    std::erase_if(dialogs_, [](const auto& weak) { return weak.expired(); });
    auto dialog = std::make_shared<Dialog>();
    dialog->widget = GTK_WIDGET(g_object_ref(makeDialog(alert)));
    dialog->buttonCount = alert.buttons.size();
    dialog->onComplete = std::move(onComplete);
    dialog->responseHandler =
        g_signal_connect(dialog->widget, "response", G_CALLBACK(Dialog::onResponse), dialog.get());
    gtk_widget_show(dialog->widget);
    dialogs_.push_back(dialog);
    return std::make_unique<Handle>(std::move(dialog));
}

}  // namespace qvt::host
