// SimScenario: the state of the simulated Mac read from a JSON file, so the shell can run on a
// desktop of one's choosing.
//
//   auto scenario = sim::SimScenario::parse(text);          // or SimScenario::builtIn()
//   if (!scenario) { std::cerr << scenario.error().message; return 2; }
//   scenario->applyTo(mac);
//
// The format (version 1), one JSON object:
//
//   {
//     "scenario": 1,                                  // required, the format version
//     "name": "A working day",                        // optional, shown in logs
//     "preferences": {                                // other applications' preference domains
//       "com.apple.dock": {"autohide": false, "autohide-delay": 0.5, "tilesize": 48}
//     }
//   }
//
// Preference values map to property-list values by their JSON form: strings, booleans, arrays and
// objects (dictionaries) as they are; a number written with a fraction or exponent ("0.5", "1.0",
// "1e3") is a real and one without ("48") an integer, so a domain keeps the types a Mac would
// store. Null is not a property-list value and is rejected. The application's own domain
// ("com.quorvantile.macos") is not part of a scenario: the shell keeps it in its preference files.
// Unknown keys are rejected, so a misspelt key is an error rather than a silent default.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt::sim {

class SimMac;

class SimScenario {
public:
    static constexpr int kFormatVersion = 1;

    // Errors: "invalid_scenario" with a message that names the offending key path.
    static Result<SimScenario> parse(std::string_view jsonText);
    // The scenario the shell runs on unless told otherwise: a desktop with a few applications.
    static SimScenario builtIn();
    static std::string_view builtInText();

    // Sets the simulated Mac's state from the scenario; the Dock starts afresh with its preferences.
    Result<void> applyTo(SimMac& mac) const;

    const std::string& name() const { return name_; }
    const std::map<std::string, PlistValue::Dictionary>& preferenceDomains() const { return domains_; }

private:
    std::string name_;
    std::map<std::string, PlistValue::Dictionary> domains_;
};

}  // namespace qvt::sim
