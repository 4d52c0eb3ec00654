// GtkOpenPanel: the open panel on GTK 3, a file chooser dialog shown without a nested loop.
//
//   beginGtkOpenPanel({.title = "Choose an app to pin", .allowedFileTypes = {"app"}}, completion);
//
// GTK has no packages, so a panel whose allowed types name a package extension ("app") chooses
// folders and accepts only a folder with that extension (in any letter case): the dialog stays
// open on another folder, as a package-aware panel would not let it be chosen. Other panels choose
// files filtered by extension. The completion runs from the dialog's response, on the main loop.
// Thread affinity: the GTK main thread.
#pragma once

#include "platform/Panels.h"

namespace qvt::host {

void beginGtkOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion);

}  // namespace qvt::host
