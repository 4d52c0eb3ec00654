/*
 * Declares the command's options with CLI11, parses the arguments and returns either the options
 * to run with or a text and status to exit with. Most values are written straight into the
 * options; the log level and the acceleration pass through local strings that become enum values
 * only after the whole parse has succeeded. CLI11's parse exceptions end here, and its output is
 * collected as text, so printing and exiting are left to the caller.
 */
#include "app/entry/CommandLine.h"

#include "app/entry/ServiceAddress.h"

#include <CLI/CLI.hpp>

#include <map>
#include <sstream>

namespace qvt {

namespace {

constexpr int kUsageErrorStatus = 2;

// Validators with their descriptions left out of the help text, which names the value itself.
CLI::Validator quiet(CLI::Validator validator) {
    // CLI11 adds a validator's description to the option's help, where it would stand beside the
    // type name set below.
    return validator.description("");
}

// The keys are lower case because the option's validator lowers the value before looking it up.
const std::map<std::string, LogLevel> kLogLevels{
    {"debug", LogLevel::debug},
    {"info", LogLevel::info},
    {"error", LogLevel::error},
};

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, std::string_view versionText) {
    CommandLine result;
    auto& options = result.options;
    CLI::App app("Quorvantile: a taskbar shell for macOS, running here on a simulated Mac.", "quorvantile");
    app.set_version_flag("--version", std::string(versionText), "Print the version and exit");
    app.add_option("--scenario", options.scenarioPath,
                   "JSON file with the simulated Mac's state (default: the built-in scenario)")
        ->check(quiet(CLI::ExistingFile))
        ->type_name("FILE");
    app.add_flag("--print-scenario", options.printBuiltInScenario, "Print the built-in scenario and exit");
    app.add_flag("--flyouts-on-demand", options.flyoutsOnDemand,
                 "Make the start, search and quick-settings panels and pages only when they open, not "
                 "ahead (one content process less; they show their content later)");
    app.add_option("--screenshot", options.screenshotPath,
                   "Write a PNG of the whole screen once the taskbar has loaded")
        ->type_name("PATH");
    app.add_option("--status-file", options.statusFilePath,
                   "Keep a JSON report of the shell's state (loaded, ended) in this file")
        ->type_name("PATH");
    app.add_option("--automation-script", options.automationScriptPath,
                   "Run this JavaScript file in the first taskbar's page once it has loaded")
        ->check(quiet(CLI::ExistingFile))
        ->type_name("FILE");
    app.add_option("--preferences-dir", options.preferencesDirectory,
                   "Folder of the shell's preference files (default: ~/.config/quorvantile/preferences)")
        ->type_name("DIR");
    // CLI11 keeps a reference to this variable and fills it during the parse, so it has to stay
    // alive until then. It remains empty when the option is not given, which leaves the log level
    // absent for the fallback to apply.
    std::optional<std::string> logLevel;
    app.add_option("--log-level", logLevel,
                   "Lowest level logged to standard error: debug, info or error (default: QVT_LOG_LEVEL, "
                   "else info)")
        ->transform(CLI::Validator(
            [](std::string& value) -> std::string {
                // The value is changed in place, so "INFO" is stored as "info". This needs
                // transform, since check would discard the change. An empty return accepts the
                // value; any other text is the error message.
                value = CLI::detail::to_lower(value);
                return kLogLevels.contains(value) ? "" : "must be debug, info or error, not " + value;
            },
            "", "log level"))
        ->type_name("LEVEL");

    std::optional<std::string> acceleration;
    app.add_option("--webview-acceleration", acceleration,
                   "Hardware acceleration of the web views: auto (never where the display renders in "
                   "software only, else the engine's default), never, always or default (default: "
                   "QVT_WEBVIEW_ACCELERATION, else auto)")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // The value is tested with the same parser that converts it after the parse, so
                // the two cannot disagree about what is accepted.
                return parseWebViewAccelerationRequest(value)
                           ? ""
                           : "must be auto, never, always or default, not " + value;
            },
            "", "acceleration"))
        ->type_name("POLICY");

    // One validator serves both address options. It tests only the form of the address; nothing is
    // contacted here.
    const CLI::Validator serviceAddress(
        [](std::string& value) -> std::string {
            return isServiceAddress(value) ? "" : "must be an http or https address, not " + value;
        },
        "", "address");
    app.add_option("--update-feed", options.updateFeedURL,
                   "Read the update feed (an appcast) from this address (default: QVT_UPDATE_FEED_URL, else "
                   "the bundle's SUFeedURL)")
        ->check(serviceAddress)
        ->type_name("URL");
    app.add_option("--ai-endpoint", options.aiEndpoint,
                   "Reach both AI chat services at this base address (default: QVT_AI_ENDPOINT, else the "
                   "services' own)")
        ->check(serviceAddress)
        ->type_name("URL");

    try {
        app.parse(argc, argv);
        // The lookup cannot throw here, because the validator let through only names in the map,
        // already in lower case. A name added to one place alone would break that.
        if (logLevel) options.logLevel = kLogLevels.at(*logLevel);
        if (acceleration) options.webViewAcceleration = parseWebViewAccelerationRequest(*acceleration);
    } catch (const CLI::Success& success) {
        // Help and version requests arrive as exceptions too. Success derives from ParseError, so
        // this handler has to come first; otherwise "--help" would end with status 2 and its text
        // would be taken from the error stream.
        std::ostringstream out, err;
        app.exit(success, out, err);
        result.action = CommandLine::Action::exit;
        result.exitStatus = 0;
        result.text = out.str();
    } catch (const CLI::ParseError& error) {
        // CLI11's own exit code is dropped in favour of the one usage status. For example,
        // "--log-level loud" gives status 2 and a text that includes "must be debug, info or
        // error, not loud". The options may be partly filled by then, so callers go by the action.
        std::ostringstream out, err;
        app.exit(error, out, err);
        result.action = CommandLine::Action::exit;
        result.exitStatus = kUsageErrorStatus;
        result.text = err.str();
    }
    return result;
}

}  // namespace qvt
