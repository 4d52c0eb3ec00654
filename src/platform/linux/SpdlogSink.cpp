/*
 * Turns the host's log levels and categories into lines on a private spdlog logger. Both
 * constructors end in the one that takes an output sink, which fixes pattern, level and flushing;
 * write then hands every line over and leaves the filtering to that logger.
 */
#include "platform/linux/SpdlogSink.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace qvt::host {

namespace {

// %^ and %$ enclose the coloured part, here the level alone; %e is the milliseconds and %v the
// text built in write.
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %^%l%$ %v";

spdlog::level::level_enum toSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return spdlog::level::debug;
        case LogLevel::info: return spdlog::level::info;
        case LogLevel::error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

LogLevel SpdlogSink::levelFromEnvironment() {
    const char* value = std::getenv("QVT_LOG_LEVEL");
    if (!value) return LogLevel::info;
    std::string name(value);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "debug") return LogLevel::debug;
    if (name == "error") return LogLevel::error;
    return LogLevel::info;
}

SpdlogSink::SpdlogSink(std::optional<LogLevel> minimum)
    : SpdlogSink(minimum.value_or(levelFromEnvironment()),
                 std::make_shared<spdlog::sinks::stderr_color_sink_mt>()) {}

SpdlogSink::SpdlogSink(LogLevel minimum, std::shared_ptr<spdlog::sinks::sink> output)
    : minimum_(minimum), logger_(std::make_shared<spdlog::logger>("quorvantile", std::move(output))) {
    // The logger is this sink's own, never registered globally, so instances do not clash.
    logger_->set_pattern(kPattern);
    logger_->set_level(toSpdlog(minimum));
    // Debug is the lowest level toSpdlog returns, so this flushes after every line that is logged.
    logger_->flush_on(spdlog::level::debug);
}

SpdlogSink::~SpdlogSink() = default;

void SpdlogSink::write(LogLevel level, std::string_view, std::string_view category,
                       std::string_view message) {
    // The message is an argument, never the format, so braces in it are printed as they are.
    logger_->log(toSpdlog(level), "[{}] {}", category, message);
}

}  // namespace qvt::host
