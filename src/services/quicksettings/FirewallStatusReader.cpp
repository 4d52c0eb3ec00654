/*
 * Answers from the property list or from the last tool result, and starts a tool run in the
 * background when that result is stale. The cached fields are touched on the main queue only: the
 * tool queue works without the reader and posts its result back.
 */
#include "services/quicksettings/FirewallStatusReader.h"

#include "services/quicksettings/QuickSettingsRules.h"

namespace qvt {

namespace {

// Any number but 0 means on, so 2 is true. A missing key or another type gives no flag.
std::optional<bool> flagOf(const PlistValue::Dictionary& list, const char* key) {
    auto it = list.find(key);
    if (it == list.end()) return std::nullopt;
    if (auto number = it->second.asInteger()) return *number != 0;
    if (auto flag = it->second.asBool()) return *flag;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<FirewallStatusReader> FirewallStatusReader::create(Ports ports) {
    return std::shared_ptr<FirewallStatusReader>(new FirewallStatusReader(ports));
}

FirewallStatusReader::FirewallStatusReader(Ports ports)
    : ports_(ports),
      logger_(ports.log, "QuickSettingsProvider"),
      toolQueue_(
          ports.runtime.makeSerialQueue("com.quorvantile.macos.firewallStatus", QualityOfService::utility)) {}

FirewallStatus FirewallStatusReader::current() {
    if (auto list = ports_.hostPreferences.systemPropertyList(kPropertyListPath)) {
        FirewallStatus status{flagOf(*list, "globalstate"), flagOf(*list, "stealthenabled")};
        // One flag is enough: the other stays absent and the tool is not asked.
        if (status.enabled || status.stealthEnabled) return status;
    }
    double now = ports_.runtime.monotonicNow();
    // An age of 9.9 s is fresh, 10 s is stale, and so is a result that never came.
    bool isFresh = lastUpdate_ && now - *lastUpdate_ < kCacheInterval;
    if (!isFresh) refreshFromTool();
    // While a run is pending this is the previous result, or absent flags on the first call.
    return lastStatus_.value_or(FirewallStatus{});
}

void FirewallStatusReader::refreshFromTool() {
    // Keeps calls made during a slow run from queueing more runs.
    if (isRefreshing_) return;
    // Without the tool there is nothing to wait for: the flags are absent, and no queue is woken.
    if (!ports_.processes.isExecutableFile(kToolPath)) {
        lastStatus_ = FirewallStatus{};
        // Stamped as well, so the tool is looked for again only after the interval.
        lastUpdate_ = ports_.runtime.monotonicNow();
        return;
    }
    isRefreshing_ = true;
    std::weak_ptr<FirewallStatusReader> weak = weak_from_this();
    // The tool runs without the reader: a reader dropped meanwhile is never destroyed on this queue.
    toolQueue_->async([weak, &processes = ports_.processes, logger = logger_, &runtime = ports_.runtime] {
        // The runs follow each other, each with its own 2 s deadline.
        FirewallStatus status{parseFirewallOutput(runTool(processes, logger, "--getglobalstate"), true),
                              parseFirewallOutput(runTool(processes, logger, "--getstealthmode"), false)};
        runtime.mainQueue().async([weak, status] {
            auto reader = weak.lock();
            if (!reader) return;
            reader->isRefreshing_ = false;
            reader->lastStatus_ = status;
            // Counted from the arrival of the result, failed runs included, so a failing tool is
            // not retried at once.
            reader->lastUpdate_ = reader->ports_.runtime.monotonicNow();
        });
    });
}

std::optional<std::string> FirewallStatusReader::runTool(Processes& processes, const Logger& logger,
                                                         const char* argument) {
    // Checked again, as the tool may have gone since the run was queued.
    if (!processes.isExecutableFile(kToolPath)) return std::nullopt;
    auto output = processes.run(kToolPath, {argument}, kToolDeadlineSeconds);
    if (!output) {
        logger.debug("socketfilterfw failed to run: " + output.error().message);
        return std::nullopt;
    }
    if (output->exitStatus != 0) {
        logger.debug("socketfilterfw exited with status " + std::to_string(output->exitStatus));
        return std::nullopt;
    }
    return trimmedNonEmpty(output->standardOutput);
}

}  // namespace qvt
