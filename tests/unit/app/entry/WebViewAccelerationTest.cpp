/*
 * Checks how the web view's acceleration policy is picked: by the option first, then by the
 * environment variable, and by the display's renderer when neither settles it. The display is
 * handed over as a callback that is called only in that last case, so a test can count the probes.
 * The choice also carries its source, the probed display and an environment value that could not
 * be read, and a log line is made from it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/entry/WebViewAcceleration.h"

namespace qvt {
namespace {

using host::DisplayRenderer;
using host::DisplayRendering;
using host::HardwareAccelerationPolicy;
using Request = WebViewAccelerationRequest;
using Source = WebViewAccelerationChoice::Source;

// The text beside the rendering kind is a free detail that the log line quotes in brackets: a
// name, or the reason why the renderer is not known.
const DisplayRenderer kSoftware{DisplayRendering::softwareOnly, "swrast"};
const DisplayRenderer kGPU{DisplayRendering::hardware, "iris"};
const DisplayRenderer kUnknown{DisplayRendering::unknown, "EGL cannot name its device"};

TEST(WebViewAcceleration, ChoosesFromWhatWasAskedElseFromTheDisplay) {
    struct Case {
        const char* name;
        std::optional<Request> option;
        std::optional<std::string> environment;
        // Where the option or the environment decides, the display is one that would have led to
        // another policy. "option always on software" expects always, for example, while that
        // display alone gives never.
        DisplayRenderer display;
        HardwareAccelerationPolicy policy;
        Source source;
        // True exactly in the rows whose source is the display.
        bool probesDisplay;
    };
    // An empty pair of braces means that the source was not given. An automatic request is an
    // answer of its own: as an option it overrides "always" in the environment and hands the
    // decision to the display, so the software renderer gives never. Empty and unreadable
    // environment values end at the display as well.
    const Case cases[] = {
        {"software-only display",
         {},
         {},
         kSoftware,
         HardwareAccelerationPolicy::never,
         Source::display,
         true},
        {"display with a GPU",
         {},
         {},
         kGPU,
         HardwareAccelerationPolicy::engineDefault,
         Source::display,
         true},
        {"display not known",
         {},
         {},
         kUnknown,
         HardwareAccelerationPolicy::engineDefault,
         Source::display,
         true},
        {"option always on software",
         Request::always,
         {},
         kSoftware,
         HardwareAccelerationPolicy::always,
         Source::option,
         false},
        {"option default on software",
         Request::engineDefault,
         {},
         kSoftware,
         HardwareAccelerationPolicy::engineDefault,
         Source::option,
         false},
        {"option never on a GPU",
         Request::never,
         {},
         kGPU,
         HardwareAccelerationPolicy::never,
         Source::option,
         false},
        {"option wins over environment", Request::never, "always", kGPU, HardwareAccelerationPolicy::never,
         Source::option, false},
        {"option auto wins over environment", Request::automatic, "always", kSoftware,
         HardwareAccelerationPolicy::never, Source::display, true},
        {"environment never on a GPU",
         {},
         "never",
         kGPU,
         HardwareAccelerationPolicy::never,
         Source::environment,
         false},
        {"environment in capitals",
         {},
         "ALWAYS",
         kSoftware,
         HardwareAccelerationPolicy::always,
         Source::environment,
         false},
        {"environment auto", {}, "auto", kSoftware, HardwareAccelerationPolicy::never, Source::display, true},
        {"empty environment", {}, "", kGPU, HardwareAccelerationPolicy::engineDefault, Source::display, true},
        {"unknown environment value",
         {},
         "fast",
         kSoftware,
         HardwareAccelerationPolicy::never,
         Source::display,
         true},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since all rows run in one test.
        SCOPED_TRACE(c.name);
        int probes = 0;
        auto choice = chooseWebViewAcceleration(c.option, c.environment, [&] {
            ++probes;
            return c.display;
        });
        EXPECT_EQ(choice.policy, c.policy);
        EXPECT_EQ(choice.source, c.source);
        // Exactly one probe where the display decides and none elsewhere; a second probe would
        // fail as well.
        EXPECT_EQ(probes, c.probesDisplay ? 1 : 0);
        EXPECT_EQ(choice.display.has_value(), c.probesDisplay);
        // Asked apart, what was asked decides exactly where the display is not probed.
        auto asked = chooseAskedWebViewAcceleration(c.option, c.environment);
        // Stops here on a mismatch. In the rows that probe, the result is empty and there is
        // nothing further to compare.
        ASSERT_EQ(asked.has_value(), !c.probesDisplay);
        if (asked) {
            EXPECT_EQ(asked->policy, c.policy);
            EXPECT_EQ(asked->source, c.source);
        }
    }
}

TEST(WebViewAcceleration, AnEnvironmentValueItCannotReadIsReportedAndIgnored) {
    // The unreadable value is kept in the choice so that it can be reported, while the policy
    // comes from the display: a GPU gives the engine's default.
    auto choice = chooseWebViewAcceleration(std::nullopt, "fast", [] { return kGPU; });
    EXPECT_EQ(choice.ignoredEnvironmentValue, "fast");
    EXPECT_EQ(choice.policy, HardwareAccelerationPolicy::engineDefault);

    // The same display with a readable value: nothing is reported as ignored.
    auto understood = chooseWebViewAcceleration(std::nullopt, "never", [] { return kGPU; });
    EXPECT_FALSE(understood.ignoredEnvironmentValue);
}

TEST(WebViewAcceleration, TheLogLineSaysWhatWasChosenAndWhy) {
    struct Case {
        std::optional<Request> option;
        std::optional<std::string> environment;
        DisplayRenderer display;
        const char* line;
    };
    // When the display decides, the reason differs for each of its three renderings; otherwise it
    // names the option or the variable that asked. The engine's default policy is written simply
    // as "default".
    const Case cases[] = {
        {{},
         {},
         kSoftware,
         "web view hardware acceleration: never (the display renders in software only: swrast)"},
        {{}, {}, kGPU, "web view hardware acceleration: default (the display renders on a GPU: iris)"},
        {{},
         {},
         kUnknown,
         "web view hardware acceleration: default (the display's renderer is not known: EGL cannot name its "
         "device)"},
        {Request::always,
         {},
         kSoftware,
         "web view hardware acceleration: always (asked by --webview-acceleration)"},
        {{}, "never", kGPU, "web view hardware acceleration: never (asked by QVT_WEBVIEW_ACCELERATION)"},
    };
    for (const auto& c : cases) {
        auto choice = chooseWebViewAcceleration(c.option, c.environment, [&] { return c.display; });
        EXPECT_EQ(choice.logLine(), c.line);
    }
}

TEST(WebViewAcceleration, ReadsTheFourRequestsInAnyCase) {
    EXPECT_EQ(parseWebViewAccelerationRequest("auto"), Request::automatic);
    EXPECT_EQ(parseWebViewAccelerationRequest("Never"), Request::never);
    EXPECT_EQ(parseWebViewAccelerationRequest("ALWAYS"), Request::always);
    EXPECT_EQ(parseWebViewAccelerationRequest("default"), Request::engineDefault);
    // Empty text, unknown words and padded words all give no request. The trailing space in the
    // last line shows that only the case is forgiven and nothing is trimmed.
    EXPECT_EQ(parseWebViewAccelerationRequest(""), std::nullopt);
    EXPECT_EQ(parseWebViewAccelerationRequest("on-demand"), std::nullopt);
    EXPECT_EQ(parseWebViewAccelerationRequest("never "), std::nullopt);
}

}  // namespace
}  // namespace qvt
