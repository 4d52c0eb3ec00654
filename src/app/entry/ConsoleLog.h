// ConsoleLog: the shell's log lines on standard error, from a chosen level up.
//
//   ConsoleLog log(LogLevel::info);
//   Logger(log, "Shell").info("launched");   // "[info] com.quorvantile.macos Shell: launched"
//
// One line per message, written whole under a lock so lines from worker threads never interleave.
// Thread affinity: any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/Log.h"

namespace qvt {

class ConsoleLog final : public LogSink {
public:
    explicit ConsoleLog(LogLevel minimum) : minimum_(minimum) {}

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        if (level < minimum_) return;
        static constexpr const char* kNames[] = {"debug", "info", "error"};
        std::string line = "[" + std::string(kNames[static_cast<int>(level)]) + "] " +
                           std::string(subsystem) + " " + std::string(category) + ": " +
                           std::string(message) + "\n";
        std::lock_guard lock(mutex_);
        std::fputs(line.c_str(), stderr);
    }

private:
    LogLevel minimum_;
    std::mutex mutex_;
};

}  // namespace qvt
