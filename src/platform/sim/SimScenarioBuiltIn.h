// The text of the scenario the shell runs on unless told otherwise (SimScenario::builtIn).
#pragma once

#include <string_view>

namespace qvt::sim {

std::string_view builtInScenarioText();

}  // namespace qvt::sim
