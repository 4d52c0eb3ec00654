// Platform: the ports one process runs on, bundled for the composition root to hand down.
// Components take the individual ports they need, never the whole bundle.
#pragma once

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/WebView.h"

namespace qvt {

struct Platform {
    Runtime& runtime;
    LogSink& log;
    Preferences& preferences;
    Bundles& bundles;
    WebViewFactory& webViews;
    Processes& processes;
};

}  // namespace qvt
