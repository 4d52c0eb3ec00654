// SpdlogSink: the host's log, on spdlog, to standard error.
//
//   host::SpdlogSink log;                       // level from QVT_LOG_LEVEL, info by default
//   Logger(log, "SettingsStore").info("Settings saved");
//   // 2026-03-01 12:00:00.123 info [SettingsStore] Settings saved
//
// Each line carries the time, the level and the logger's category; the subsystem is left out as
// every category names its component already. Lines below the minimum level are dropped: debug
// lines show only when asked for (QVT_LOG_LEVEL=debug, or the constructor's level). Colours are
// used when standard error is a terminal. Every line is flushed at once so nothing is lost when
// the process dies. Thread affinity: any thread; lines are never interleaved.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/Log.h"

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace qvt::host {

class SpdlogSink final : public LogSink {
public:
    // The level QVT_LOG_LEVEL names ("debug", "info" or "error", any case); info otherwise.
    static LogLevel levelFromEnvironment();

    // Standard error, at the given level or the environment's.
    explicit SpdlogSink(std::optional<LogLevel> minimum = std::nullopt);
    // Another spdlog sink (tests capture lines this way).
    SpdlogSink(LogLevel minimum, std::shared_ptr<spdlog::sinks::sink> output);
    ~SpdlogSink() override;

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override;

    LogLevel minimumLevel() const { return minimum_; }

private:
    LogLevel minimum_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace qvt::host
