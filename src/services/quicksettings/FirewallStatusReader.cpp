#include "services/quicksettings/FirewallStatusReader.h"

#include "services/quicksettings/QuickSettingsRules.h"

namespace qvt {

namespace {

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
        if (status.enabled || status.stealthEnabled) return status;
    }
    double now = ports_.runtime.monotonicNow();
    bool isFresh = lastUpdate_ && now - *lastUpdate_ < kCacheInterval;
    if (!isFresh) refreshFromTool();
    return lastStatus_.value_or(FirewallStatus{});
}

void FirewallStatusReader::refreshFromTool() {
    if (isRefreshing_) return;
    isRefreshing_ = true;
    std::weak_ptr<FirewallStatusReader> weak = weak_from_this();
    toolQueue_->async([weak, &runtime = ports_.runtime] {
        auto self = weak.lock();
        if (!self) return;
        FirewallStatus status{parseFirewallOutput(self->runTool("--getglobalstate"), true),
                              parseFirewallOutput(self->runTool("--getstealthmode"), false)};
        self.reset();
        runtime.mainQueue().async([weak, status] {
            auto reader = weak.lock();
            if (!reader) return;
            reader->isRefreshing_ = false;
            reader->lastStatus_ = status;
            reader->lastUpdate_ = reader->ports_.runtime.monotonicNow();
        });
    });
}

std::optional<std::string> FirewallStatusReader::runTool(const char* argument) {
    if (!ports_.processes.isExecutableFile(kToolPath)) return std::nullopt;
    auto output = ports_.processes.run(kToolPath, {argument}, kToolDeadlineSeconds);
    if (!output) {
        logger_.debug("socketfilterfw failed to run: " + output.error().message);
        return std::nullopt;
    }
    if (output->exitStatus != 0) {
        logger_.debug("socketfilterfw exited with status " + std::to_string(output->exitStatus));
        return std::nullopt;
    }
    return trimmedNonEmpty(output->standardOutput);
}

}  // namespace qvt
