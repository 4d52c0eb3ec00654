// Log: the unified log of the system, one Logger per (subsystem, category).
//
//   Logger log(platform.log, "SettingsStore");  // subsystem "com.quorvantile.macos"
//   log.info(fmt::format("settings saved bytes={}", size));
//
// Adapters: spdlog on stderr on the host, a capturing log for tests (sim::SimLog).
// Thread affinity: any thread; adapters serialise their output.
#pragma once

#include <string>
#include <string_view>

namespace qvt {

enum class LogLevel { debug, info, error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) = 0;
};

inline constexpr std::string_view kLogSubsystem = "com.quorvantile.macos";

class Logger {
public:
    Logger(LogSink& sink, std::string category, std::string subsystem = std::string(kLogSubsystem))
        : sink_(&sink), subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    void debug(std::string_view message) const { sink_->write(LogLevel::debug, subsystem_, category_, message); }
    void info(std::string_view message) const { sink_->write(LogLevel::info, subsystem_, category_, message); }
    void error(std::string_view message) const { sink_->write(LogLevel::error, subsystem_, category_, message); }

    const std::string& category() const { return category_; }

private:
    LogSink* sink_;
    std::string subsystem_;
    std::string category_;
};

}  // namespace qvt
