// CommandLine: what the `quorvantile` command was asked to do.
//
//   auto parsed = parseCommandLine(argc, argv, "quorvantile 0.1.0 (1)");
//   if (parsed.action == CommandLine::Action::exit) {
//       std::fputs(parsed.text.c_str(), parsed.exitStatus == 0 ? stdout : stderr);
//       return parsed.exitStatus;
//   }
//   run(parsed.options);
//
// `--help` and `--version` print and exit 0; a usage error prints the reason and a hint and
// exits 2, as command-line tools do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/entry/WebViewAcceleration.h"
#include "platform/Log.h"

namespace qvt {

struct CommandLineOptions {
    // The simulated Mac's state; the built-in scenario when absent.
    std::optional<std::string> scenarioPath;
    // Where to write a PNG of the whole screen once the taskbar has loaded.
    std::optional<std::string> screenshotPath;
    // Where to keep a JSON report of the shell's state (loaded, ended) for scripts and tests.
    std::optional<std::string> statusFilePath;
    // JavaScript run in the first taskbar's page once it has loaded, to drive it from outside.
    std::optional<std::string> automationScriptPath;
    // Where the shell's own preference files live; the user's configuration folder when absent.
    std::optional<std::string> preferencesDirectory;
    // The lowest level logged; the environment's QVT_LOG_LEVEL (else info) when absent.
    std::optional<LogLevel> logLevel;
    // The web views' hardware acceleration; QVT_WEBVIEW_ACCELERATION, else what the display
    // offers, when absent.
    std::optional<WebViewAccelerationRequest> webViewAcceleration;
    // The update feed the background check reads; QVT_UPDATE_FEED_URL, else the bundle's own, when
    // absent.
    std::optional<std::string> updateFeedURL;
    // The base address of both AI chat services; QVT_AI_ENDPOINT, else the services' own, when absent.
    std::optional<std::string> aiEndpoint;
    bool printBuiltInScenario = false;
    // Start, search and quick settings make their panel and page when they open instead of ahead.
    bool flyoutsOnDemand = false;

    bool operator==(const CommandLineOptions&) const = default;
};

struct CommandLine {
    enum class Action { run, exit };

    Action action = Action::run;
    CommandLineOptions options;
    int exitStatus = 0;  // for Action::exit
    std::string text;    // for Action::exit: what to print (to stdout when the status is 0)
};

CommandLine parseCommandLine(int argc, const char* const* argv, std::string_view versionText);

}  // namespace qvt
