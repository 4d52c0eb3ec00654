/*
 * Sends Logger calls through SpdlogSink into a string stream and reads the text back, to check the
 * layout of a line, the minimum level and the level taken from the environment. The first two
 * tests write through Captured, which ties a stream to a sink; the last sets QVT_LOG_LEVEL before
 * each sink is made.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "platform/linux/SpdlogSink.h"

namespace qvt::host {
namespace {

// The ostream sink keeps a reference to the stream, so out must stay declared before sink: it is
// built first and destroyed last.
struct Captured {
    std::ostringstream out;
    SpdlogSink sink;
    explicit Captured(LogLevel minimum)
        : sink(minimum, std::make_shared<spdlog::sinks::ostream_sink_mt>(out)) {}
};

TEST(SpdlogSink, WritesTimeLevelCategoryAndTheMessageAsItIs) {
    Captured log(LogLevel::info);
    // Braces and percent signs would be taken for placeholders if the message were used as a
    // format string, so they must come out unchanged.
    Logger(log.sink, "SettingsStore").info("Settings saved {bytes} 100% {}");
    Logger(log.sink, "WebUIBridge", "com.quorvantile").error("Malformed bridge message");
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (info|error) \[\w+\] .*)");
    std::istringstream lines(log.out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(std::regex_match(first, line)) << first;
    EXPECT_NE(first.find(" info [SettingsStore] Settings saved {bytes} 100% {}"), std::string::npos) << first;
    EXPECT_NE(second.find(" error [WebUIBridge] Malformed bridge message"), std::string::npos) << second;
}

TEST(SpdlogSink, DropsLinesBelowTheMinimumLevel) {
    struct Case {
        LogLevel minimum;
        bool showsDebug;
        bool showsInfo;
    };
    // At minimum info, for example, the debug line is missing and the other two appear; the error
    // line must get through in all three cases.
    for (auto c : {Case{LogLevel::debug, true, true}, Case{LogLevel::info, false, true},
                   Case{LogLevel::error, false, false}}) {
        Captured log(c.minimum);
        Logger logger(log.sink, "Test");
        logger.debug("a debug line");
        logger.info("an info line");
        logger.error("an error line");
        std::string text = log.out.str();
        EXPECT_EQ(text.find("a debug line") != std::string::npos, c.showsDebug);
        EXPECT_EQ(text.find("an info line") != std::string::npos, c.showsInfo);
        EXPECT_NE(text.find("an error line"), std::string::npos);
    }
}

TEST(SpdlogSink, TakesItsLevelFromTheEnvironment) {
    struct Case {
        const char* value;
        LogLevel expected;
    };
    // Null stands for an unset variable. Case does not matter, and an unknown word such as verbose
    // gives info, just as no value does.
    const Case cases[] = {
        {nullptr, LogLevel::info},  {"debug", LogLevel::debug}, {"DEBUG", LogLevel::debug},
        {"error", LogLevel::error}, {"info", LogLevel::info},   {"verbose", LogLevel::info},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("QVT_LOG_LEVEL", c.value, 1);
        else
            unsetenv("QVT_LOG_LEVEL");
        EXPECT_EQ(SpdlogSink::levelFromEnvironment(), c.expected) << (c.value ? c.value : "unset");
        EXPECT_EQ(SpdlogSink().minimumLevel(), c.expected);
    }
    unsetenv("QVT_LOG_LEVEL");
}

}  // namespace
}  // namespace qvt::host
