// SimDock: the simulated Mac's Dock process, which reads its preference domain when it starts.
//
//   sim::SimMac mac;
//   mac.preferences.setValue("com.apple.dock", "autohide", true);
//   mac.processes.launch("/usr/bin/killall", {"Dock"});   // the Dock restarts
//   EXPECT_EQ(mac.dock.restartCount(), 1);
//   EXPECT_EQ(*mac.dock.runningPreferences().at("autohide").asBool(), true);
//
// As on a Mac, a change to "com.apple.dock" takes effect only when the Dock starts again; what the
// running Dock shows is the domain as it was at its last start.
#pragma once

#include <mutex>
#include <string_view>

#include "platform/PlistValue.h"
#include "platform/Preferences.h"

namespace qvt::sim {

inline constexpr std::string_view kDockDomain = "com.apple.dock";

class SimDock {
public:
    explicit SimDock(const Preferences& preferences) : preferences_(preferences) { start(); }

    // Starts the Dock afresh as at login, without counting a restart (a scenario that set the
    // Dock's preferences after the simulated Mac was made calls this).
    void launch() {
        std::lock_guard lock(mutex_);
        start();
    }

    // Quits the running Dock; launchd starts it again at once, and it reads its preferences.
    void restart() {
        std::lock_guard lock(mutex_);
        ++restartCount_;
        start();
    }
    int restartCount() const {
        std::lock_guard lock(mutex_);
        return restartCount_;
    }
    // The preferences the running Dock read when it last started.
    PlistValue::Dictionary runningPreferences() const {
        std::lock_guard lock(mutex_);
        return running_;
    }

private:
    void start() {
        running_.clear();
        for (const auto& key : preferences_.keys(kDockDomain)) {
            if (auto value = preferences_.value(kDockDomain, key)) running_.emplace(key, std::move(*value));
        }
    }

    const Preferences& preferences_;
    mutable std::mutex mutex_;
    int restartCount_ = 0;
    PlistValue::Dictionary running_;
};

}  // namespace qvt::sim
