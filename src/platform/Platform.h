// Platform: the ports one process runs on, bundled for the composition root to hand down.
// Components take the individual ports they need, never the whole bundle.
#pragma once

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Calendar.h"
#include "platform/ChildProcesses.h"
#include "platform/FileCatalog.h"
#include "platform/FileEvents.h"
#include "platform/FileSystem.h"
#include "platform/HostStatistics.h"
#include "platform/Images.h"
#include "platform/InputSources.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/MediaKeys.h"
#include "platform/Metadata.h"
#include "platform/Network.h"
#include "platform/Panels.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "platform/PropertyLists.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/SystemControls.h"
#include "platform/WebView.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace qvt {

struct Platform {
    Runtime& runtime;
    LogSink& log;
    Preferences& preferences;
    Bundles& bundles;
    WebViewFactory& webViews;
    Processes& processes;
    FileSystem& fileSystem;
    // The application's own bundle as this machine holds it, which the web application is served from.
    FileSystem& bundleFiles;
    Workspace& workspace;
    Accessibility& accessibility;
    WindowServer& windowServer;
    ScreenCapture& screenCapture;
    Calendar& calendar;
    AppleScriptRunner& appleScript;
    Images& images;
    Screens& screens;
    Panels& panels;
    Alerts& alerts;
    HTTPSession& network;
    Keychain& keychain;
    ChildProcesses& childProcesses;
    MediaKeys& mediaKeys;
    InputSources& inputSources;
    HostStatistics& hostStatistics;
    PowerSources& powerSources;
    SystemControlPorts systemControls;
    Metadata& metadata;
    FileCatalog& fileCatalog;
    FileEvents& fileEvents;
    PropertyLists& propertyLists;
};

}  // namespace qvt
