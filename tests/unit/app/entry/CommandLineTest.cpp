/*
 * Feeds argument lists to the command-line parser and checks which of two outcomes follows: run
 * with a set of options, or exit with a status and a text to print. The parser returns that
 * outcome as a value, which lets help and usage errors be tested without ending the process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/entry/CommandLine.h"

namespace qvt {
namespace {

// Puts a program name in front, since the parser gets its arguments in the form main() does, and
// passes the version line that --version prints. The count includes that name, and no null entry
// closes the array.
CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "quorvantile");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), "quorvantile 1.2.3 (45)");
}

TEST(CommandLine, WithoutArgumentsRunsOnTheBuiltInScenario) {
    auto parsed = parse({});
    EXPECT_EQ(parsed.action, CommandLine::Action::run);
    EXPECT_EQ(parsed.options, CommandLineOptions{});
}

TEST(CommandLine, ReadsEveryOption) {
    // A file that is known to exist is needed, because a scenario path that cannot be found is a
    // usage error.
    const char* existing = QVT_TEST_DATA "/../CMakeLists.txt";
    // Mixes the two spellings, "--option value" and "--option=value", and the upper case in
    // "DEBUG" and "Never", which must not matter.
    auto parsed =
        parse({"--scenario", existing, "--screenshot", "/tmp/shot.png", "--status-file=/tmp/status.json",
               "--automation-script", existing, "--preferences-dir", "/tmp/prefs", "--log-level", "DEBUG",
               "--webview-acceleration", "Never", "--update-feed", "http://127.0.0.1:8000/appcast.xml",
               "--ai-endpoint=https://ai.example.org:8443"});
    ASSERT_EQ(parsed.action, CommandLine::Action::run) << parsed.text;
    CommandLineOptions expected;
    expected.scenarioPath = existing;
    expected.screenshotPath = "/tmp/shot.png";
    expected.statusFilePath = "/tmp/status.json";
    expected.automationScriptPath = existing;
    expected.preferencesDirectory = "/tmp/prefs";
    expected.logLevel = LogLevel::debug;
    expected.webViewAcceleration = WebViewAccelerationRequest::never;
    expected.updateFeedURL = "http://127.0.0.1:8000/appcast.xml";
    expected.aiEndpoint = "https://ai.example.org:8443";
    // Comparing the whole structure also catches an option that was stored in the wrong field.
    EXPECT_EQ(parsed.options, expected);
}

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
    auto help = parse({"--help"});
    EXPECT_EQ(help.action, CommandLine::Action::exit);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.text.find("--scenario FILE"), std::string::npos) << help.text;
    EXPECT_NE(help.text.find("--version"), std::string::npos);

    auto version = parse({"--version"});
    EXPECT_EQ(version.action, CommandLine::Action::exit);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.text, "quorvantile 1.2.3 (45)\n");
}

TEST(CommandLine, UsageErrorsExitTwoWithAReason) {
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown option", {"--frobnicate"}, "--frobnicate"},
        {"missing scenario file", {"--scenario", "/no/such/scenario.json"}, "/no/such/scenario.json"},
        {"option without value", {"--screenshot"}, "--screenshot"},
        {"unknown log level", {"--log-level", "loud"}, "loud"},
        {"unknown acceleration", {"--webview-acceleration", "sometimes"}, "sometimes"},
        {"stray argument", {"extra"}, "extra"},
        {"feed that is not a web address", {"--update-feed", "file:///etc/passwd"}, "file:///etc/passwd"},
        {"AI endpoint without a host", {"--ai-endpoint", "http://"}, "http://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse(c.arguments);
        EXPECT_EQ(parsed.action, CommandLine::Action::exit);
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_NE(parsed.text.find(c.reason), std::string::npos) << parsed.text;
    }
}

}  // namespace
}  // namespace qvt
