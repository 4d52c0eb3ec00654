/*
 * Checks how EngineFailureLog tells a new failure of a web search engine from a repeat of one
 * already reported. Each case is a list of steps played in order on a simulated clock: wait, then
 * report a failure and compare the verdict, or report an answer. The log carries its memory from
 * step to step, so a verdict depends on all the steps before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "search/web/EngineFailureLog.h"

namespace qvt {
namespace {

// One step: wait, then either a failure of an engine (and whether it is new) or an answer.
struct Step {
    // Seconds since the previous step, not since the start of the case.
    double after;
    WebSearchEngine engine;
    std::string reason;  // empty: the engine answered
    // Ignored when the step is an answer.
    bool expectedNew;
};

struct FailureCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineFailureLogCases : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EngineFailureLogCases, TellsNewFailuresFromRepeats) {
    // A new Mac and a new log for each case, so no failure or clock time carries over.
    sim::SimMac mac;
    EngineFailureLog failures(mac.runtime);
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        mac.runtime.advance(steps[i].after);
        if (steps[i].reason.empty()) {
            failures.answered(steps[i].engine);
            continue;
        }
        EXPECT_EQ(failures.isNew(steps[i].engine, steps[i].reason), steps[i].expectedNew) << "step " << i;
    }
}

constexpr auto google = WebSearchEngine::google;
constexpr auto brave = WebSearchEngine::brave;
// Taken from the class, so the cases follow if the quiet time changes.
constexpr double quiet = EngineFailureLog::kQuietSeconds;

// A failure is a repeat only if the engine's last remembered reason is the same, so request_failed
// after http_503 is new again. The quiet time counts from the failure that was reported as new:
// the repeat at quiet - 1 does not restart it, and one second later, at exactly quiet, the failure
// is new. An answer clears the memory of its engine at once.
INSTANTIATE_TEST_SUITE_P(Cases, EngineFailureLogCases,
                         ::testing::Values(FailureCase{"TheSameFailureAgainIsARepeat",
                                                       {{0, google, "request_failed", true},
                                                        {0.2, google, "request_failed", false},
                                                        {0.2, google, "request_failed", false}}},
                                           FailureCase{"EachEngineHasItsOwn",
                                                       {{0, google, "request_failed", true},
                                                        {0, brave, "request_failed", true}}},
                                           FailureCase{"AnotherReasonIsNew",
                                                       {{0, google, "request_failed", true},
                                                        {1, google, "http_503", true},
                                                        {1, google, "request_failed", true}}},
                                           FailureCase{"TheQuietTimeRunsFromTheLoggedLine",
                                                       {{0, google, "request_failed", true},
                                                        {quiet - 1, google, "request_failed", false},
                                                        {1, google, "request_failed", true}}},
                                           FailureCase{"AnAnswerEndsTheRepeats",
                                                       {{0, google, "request_failed", true},
                                                        {1, google, "", true},
                                                        {1, google, "request_failed", true}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt
