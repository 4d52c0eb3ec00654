// GtkAlerts: the application's modal alerts as GTK 3 message dialogs on the host.
//
//   host::GtkAlerts alerts;   // after gtk_init, on the main thread
//   auto pressed = alerts.runModal(spec);
//
// The dialog runs its own nested main loop (gtk_dialog_run), so main-queue work, timers and signal
// sources keep being served while it waits. Buttons keep their order; the first is the default.
// Thread affinity: the GTK main thread only.
#pragma once

#include "platform/Alerts.h"

namespace qvt::host {

class GtkAlerts final : public Alerts {
public:
    std::optional<std::size_t> runModal(const AlertSpec& alert) override;
};

}  // namespace qvt::host
