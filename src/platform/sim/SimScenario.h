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
//     },
//     "applications": [                               // installed, in this order
//       {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": true,
//        "iconColor": "#1E88E5"},
//       {"name": "Finder", "bundleIdentifier": "com.apple.finder",
//        "folder": "/System/Library/CoreServices", "running": true},
//       {"name": "Rectangle", "bundleIdentifier": "com.knollsoft.Rectangle", "menuBarOnly": true,
//        "running": true}
//     ],
//     "system": {"volume": 35, "wifiNetwork": "Home", "battery": 64}   // see SimScenarioSystem.h
//   }
//
// An application needs a name and a bundle identifier, unique in the scenario. "folder" is where
// its bundle goes on the simulated disk (an absolute path without "..", default "/Applications");
// "running" starts it, in the order listed; "menuBarOnly" makes it an accessory application (a
// tray item rather than a taskbar button); "iconColor" ("#RRGGBB") gives it a plain square icon.
//
// Preference values map to property-list values by their JSON form: strings, booleans, arrays and
// objects (dictionaries) as they are; a number written with a fraction or exponent ("0.5", "1.0",
// "1e3") is a real and one without ("48") an integer, so a domain keeps the types a Mac would
// store. Null is not a property-list value and is rejected. The application's own domain
// ("com.quorvantile.macos") is not part of a scenario: the shell keeps it in its preference files.
// Unknown keys are rejected, so a misspelt key is an error rather than a silent default.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt::sim {

class SimMac;
struct ScenarioSystemSettings;

class SimScenario {
public:
    struct Application {
        std::string name;
        std::string bundleIdentifier;
        std::string folder;  // on the simulated disk; empty: the Applications folder
        bool running = false;
        bool menuBarOnly = false;
        std::optional<std::uint32_t> iconColor;  // 0xRRGGBB

        bool operator==(const Application&) const = default;
    };

    static constexpr int kFormatVersion = 1;

    // Errors: "invalid_scenario" with a message that names the offending key path.
    static Result<SimScenario> parse(std::string_view jsonText);
    // The scenario the shell runs on unless told otherwise: a desktop with a few applications.
    static SimScenario builtIn();
    static std::string_view builtInText();

    // Sets the simulated Mac's state from the scenario: the preference domains it names are replaced
    // whole, its applications installed and started, and the Dock starts afresh with its preferences.
    // Errors: what the simulated Mac reported (a bundle that could not be written, ...).
    Result<void> applyTo(SimMac& mac) const;

    const std::string& name() const { return name_; }
    const std::map<std::string, PlistValue::Dictionary>& preferenceDomains() const { return domains_; }
    const std::vector<Application>& applications() const { return applications_; }

private:
    std::string name_;
    std::map<std::string, PlistValue::Dictionary> domains_;
    std::vector<Application> applications_;
    // The "system" section, when the scenario has one.
    std::shared_ptr<const ScenarioSystemSettings> system_;
};

}  // namespace qvt::sim
