// BackdropContext: what the backdrop views are made with: the window system, the log, the folder
// their pictures come from, and the notes of which one-time log lines were already written.
//
//   BackdropContext backdrops(platform.panels, platform.log, platform.bundles.mainBundle().resourcePath);
//   container->addSubview(TaskbarBlurBackgroundView::make(backdrops, bounds));
//
// Each fallback (no private backdrop classes, a missing picture) is logged once per context, not
// on every panel; the window coordinator keeps one context for the life of the process.
// Thread affinity: main queue only.
#pragma once

#include <string>

#include "platform/Log.h"
#include "platform/Panels.h"

namespace qvt {

struct BackdropContext {
    BackdropContext(Panels& panels, LogSink& log, std::string resourcePath)
        : panels(panels), log(log), resourcePath(std::move(resourcePath)) {}

    Panels& panels;
    LogSink& log;
    // The application's resource folder; empty when the bundle has none.
    std::string resourcePath;

    bool backdropLayerLogged = false;
    bool visualEffectFallbackLogged = false;
    bool taskbarPictureMissingLogged = false;
    bool searchPictureMissingLogged = false;
};

}  // namespace qvt
