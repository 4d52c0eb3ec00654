// FirewallStatusReader: whether the application firewall and its stealth mode are on.
//
//   FirewallStatusReader firewall({runtime, log, processes, hostPreferences});
//   FirewallStatus now = firewall.current();   // never waits for the firewall tool
//
// The firewall's property list answers at once when it holds either flag. Otherwise the answer is
// the firewall tool's, kept for 10 seconds: the tool runs on a queue of its own with a deadline, and
// its answer is there for the next call, so a hung tool never holds up the main queue. Where there is
// no tool, the flags are absent at once.
// Thread affinity: main queue.
#pragma once

#include <memory>
#include <optional>

#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/SystemControls.h"

namespace qvt {

struct FirewallStatus {
    std::optional<bool> enabled;
    std::optional<bool> stealthEnabled;
    bool operator==(const FirewallStatus&) const = default;
};

class FirewallStatusReader : public std::enable_shared_from_this<FirewallStatusReader> {
public:
    static constexpr const char* kPropertyListPath = "/Library/Preferences/com.apple.alf.plist";
    static constexpr const char* kToolPath = "/usr/libexec/ApplicationFirewall/socketfilterfw";
    static constexpr double kCacheInterval = 10.0;
    static constexpr double kToolDeadlineSeconds = 2.0;

    struct Ports {
        Runtime& runtime;
        LogSink& log;
        Processes& processes;
        HostPreferences& hostPreferences;
    };
    static std::shared_ptr<FirewallStatusReader> create(Ports ports);

    FirewallStatus current();

private:
    explicit FirewallStatusReader(Ports ports);
    void refreshFromTool();
    static std::optional<std::string> runTool(Processes& processes, const Logger& logger,
                                              const char* argument);

    Ports ports_;
    Logger logger_;
    std::shared_ptr<DispatchQueue> toolQueue_;
    std::optional<FirewallStatus> lastStatus_;
    std::optional<double> lastUpdate_;
    bool isRefreshing_ = false;
};

}  // namespace qvt
