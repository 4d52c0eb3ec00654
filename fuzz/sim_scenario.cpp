// Reads arbitrary bytes as a scenario file of the simulated Mac: reading never fails in any other
// way than an "invalid_scenario" error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sim/SimScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto scenario = qvt::sim::SimScenario::parse(text);
    if (!scenario && scenario.error().code != "invalid_scenario") std::abort();
    return 0;
}
