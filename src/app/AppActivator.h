// AppActivator: brings an application forward, or starts it, for "app.activate" and the
// notification and search rows that reuse it.
//
//   auto activator = AppActivator::create({runtime, log, workspace, processes, bundles, files});
//   activator->activateApp({.bundleIdentifier = "com.apple.Safari", .appName = "Safari"});
//
// Requests run one after another on the serial queue "com.quorvantile.macos.appActivate", in the
// order they were submitted. A running instance is unhidden and activated with all its windows (on
// the main queue); otherwise the open tool starts the application, trying the bundle at the given
// path, then the bundle identifier, then the name. Each try waits for the tool's exit status on the
// activation queue, so an identifier or name the platform does not know falls through to the next
// way instead of counting as done. The outcome is only logged; nobody is told.
//
// A path from the web application reaches the open tool only when it is an absolute path to an
// existing application bundle: anything else (an option, a script, a document) is dropped and
// logged, and the other ways are tried.
//
// Thread affinity: activateApp from any thread; the work runs on the activation queue. Queued work
// holds the activator weakly and does nothing once it is gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace qvt {

struct ActivationRequest {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> appName;
    std::optional<std::string> path;
    bool forceOpen = false;
};

class AppActivator : public std::enable_shared_from_this<AppActivator> {
public:
    static constexpr const char* kOpenToolPath = "/usr/bin/open";
    static constexpr const char* kQueueLabel = "com.quorvantile.macos.appActivate";
    static constexpr const char* kFinderBundleIdentifier = "com.apple.finder";
    // The open tool returns once the platform has launched the application; one that takes longer
    // than this is ended and its try counts as failed.
    static constexpr double kOpenToolDeadlineSeconds = 15.0;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Workspace& workspace;
        Processes& processes;
        Bundles& bundles;
        FileSystem& fileSystem;
    };

    static std::shared_ptr<AppActivator> create(Ports ports);
    explicit AppActivator(Ports ports);

    // Submits the activation to the activation queue.
    void activateApp(ActivationRequest request);

    // Whether the path names an existing application bundle by an absolute path without "." or
    // ".." components or control characters (so it can never read as an option of the open tool).
    bool isOpenableBundlePath(const std::string& path) const;

private:
    void activateNow(ActivationRequest request);
    bool activateRunning(const std::string& bundleIdentifier, double start);
    // Runs the open tool to its end; true only when it started and exited with status 0.
    bool runOpen(const std::vector<std::string>& arguments);
    void unhideAndActivate(int processIdentifier);
    double elapsedSince(double start) const;

    Ports ports_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace qvt
