// CurlUpdater: the host's standard updater, a minimal appcast check over libcurl.
//
//   host::CurlUpdater updater({.feedURL = "https://example.org/appcast.xml", .currentVersion = "1.0.0"},
//                             runtime, log);
//   updater.checkForUpdatesInBackground();        // on the updater's own queue; logs what it found
//   UpdateCheckOutcome found = updater.checkNow(); // blocking, for that queue and for tests
//
// The feed is fetched with a deadline; a non-2xx status, a transport failure, a time-out or a body
// without a version are failures, logged and otherwise ignored, and so is a libcurl that cannot be
// loaded. Nothing is downloaded or installed.
// Thread affinity: `checkForUpdatesInBackground` from any thread; `checkNow` blocks the caller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Updater.h"
#include "platform/linux/CurlLibrary.h"

namespace qvt::host {

class CurlUpdater final : public Updater {
public:
    struct Configuration {
        std::string feedURL;
        std::string currentVersion;
        double timeoutSeconds = 15.0;
        // Loaded by the first check, on the queue that runs it.
        std::shared_ptr<CurlLibrary> library = std::make_shared<CurlLibrary>();
    };

    CurlUpdater(Configuration configuration, Runtime& runtime, LogSink& log);

    void checkForUpdatesInBackground() override;
    UpdateCheckOutcome checkNow() const { return check(state_->configuration); }
    // Called on the updater's queue with each background check's outcome. Set it before checking.
    void setOnOutcome(std::function<void(const UpdateCheckOutcome&)> onOutcome) {
        state_->onOutcome = std::move(onOutcome);
    }
    static UpdateCheckOutcome check(const Configuration& configuration);

    // The newest version an appcast names (sparkle:shortVersionString, else sparkle:version).
    static std::optional<std::string> feedVersion(std::string_view body);
    // Dotted numeric comparison: negative, zero or positive.
    static int compareVersions(std::string_view a, std::string_view b);

private:
    // What a background check needs; the queued check holds it weakly.
    struct State {
        Configuration configuration;
        Logger logger;
        std::function<void(const UpdateCheckOutcome&)> onOutcome;
    };

    std::shared_ptr<State> state_;
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace qvt::host
