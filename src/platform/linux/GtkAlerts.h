// GtkAlerts: the application's alerts as GTK 3 message dialogs on the host.
//
//   host::GtkAlerts alerts;   // after gtk_init, on the main thread
//   auto shown = alerts.present(spec, [](std::optional<std::size_t> pressed) { ... });
//
// Each alert is a message dialog shown with gtk_widget_show; its "response" signal carries the
// answer, so no nested main loop runs and the main context keeps dispatching while it is up. The
// dialog is modal: it takes the application's input ahead of the panels. Buttons keep their order
// (the first is the default) and answer with their index; GTK's own responses (the window closed,
// Escape) answer nothing. The response handler is disconnected and the dialog destroyed when the
// alert is answered, when its handle is destroyed, or when the adapter is.
// Thread affinity: the GTK main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/Alerts.h"

namespace qvt::host {

class GtkAlerts final : public Alerts {
public:
    GtkAlerts() = default;
    // Closes every alert still on screen without calling its completion.
    ~GtkAlerts() override;
    GtkAlerts(const GtkAlerts&) = delete;
    GtkAlerts& operator=(const GtkAlerts&) = delete;

    std::unique_ptr<PresentedAlert> present(const AlertSpec& alert, Completion onComplete) override;

private:
    struct Dialog;
    class Handle;

    std::vector<std::weak_ptr<Dialog>> dialogs_;
};

}  // namespace qvt::host
