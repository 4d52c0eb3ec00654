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
//        "iconColor": "#1E88E5", "frontmost": true,
//        "windows": [{"title": "Start Page", "frame": {"x": 80, "y": 60, "width": 1100, "height": 700}},
//                    {"title": "Downloads", "frame": {"x": 200, "y": 120, "width": 500, "height": 400},
//                     "minimized": true, "display": 1}]},
//       {"name": "Finder", "bundleIdentifier": "com.apple.finder",
//        "folder": "/System/Library/CoreServices", "running": true},
//       {"name": "Rectangle", "bundleIdentifier": "com.knollsoft.Rectangle", "menuBarOnly": true,
//        "running": true}
//     ],
//        "location": "Room 4"},
//       "current": "com.apple.keylayout.US"
//       "sources": [{"id": "com.apple.keylayout.US", "name": "U.S.", "languages": ["en"]}],
//       {"id": "work", "title": "Work", "color": "#1E88E5"}
//       {"title": "Holiday", "calendar": "work", "day": 2, "allDay": true}
//       {"title": "Stand-up", "calendar": "work", "day": 0, "start": "09:30", "end": "09:45",
//     "calendars": [                                  // the calendar store, with full access
//     "events": [                                     // placed relative to the day it is applied
//     "inputSources": {                               // the enabled keyboard input sources
//     "system": {"volume": 35, "wifiNetwork": "Home", "battery": 64}   // see SimScenarioSystem.h
//     "notifications": [                              // Notification Center's records and banners
//       {"app": "com.apple.mail", "title": "Alice", "body": "Lunch at 1?", "minutesAgo": 5,
//        "presented": false, "onScreen": true, "archived": false}
//     ],
//     ],
//     }
//   }
//
// An application needs a name and a bundle identifier, unique in the scenario. "folder" is where
// its bundle goes on the simulated disk (an absolute path without "..", default "/Applications");
// "running" starts it, in the order listed; "menuBarOnly" makes it an accessory application (a
// tray item rather than a taskbar button); "iconColor" ("#RRGGBB") gives it a plain square icon,
// and "iconDelay" (seconds, 0 to 10) makes that icon slow to decode (see `lateIcons`).
// "windows" are the running application's windows, the first in front: a title, a frame in points
// (origin at the top left of the display, y downwards; default 800 x 600 at 100, 100), whether it
// is minimised, and the display it is on (a display number, default the main display). "frontmost"
// (at most one application, which must be running) puts that application and its windows in front.
//
// An event belongs to a calendar of the scenario; "day" counts days from the simulated clock's
// local date (negative for the past), "start" and "end" are local times "HH:MM" ("24:00" ends the
// day), or "allDay" fills the day. Calendars and events make calendar access granted in full. The
// first input source is current unless "current" names another.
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

#include "platform/Geometry.h"
#include "platform/PlistValue.h"
#include "platform/Result.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimScenarioDocuments.h"
#include "platform/sim/SimScenarioNotifications.h"
#include "platform/sim/SimScenarioServices.h"

namespace qvt::sim {

class SimMac;
struct ScenarioSystemSettings;

class SimScenario {
public:
    struct Window {
        std::string title;
        Rect frame{{100, 100}, {800, 600}};
        bool minimized = false;
        std::optional<std::uint32_t> display;

        bool operator==(const Window&) const = default;
    };

    struct Application {
        std::string name;
        std::string bundleIdentifier;
        std::string folder;  // on the simulated disk; empty: the Applications folder
        bool running = false;
        bool menuBarOnly = false;
        std::optional<std::uint32_t> iconColor;  // 0xRRGGBB
        double iconDelay = 0;                    // seconds the icon takes to decode
        bool frontmost = false;
        std::vector<Window> windows;  // front to back
        // Further folders holding a copy of the same bundle, as when one was copied by hand.
        std::vector<std::string> alsoIn;

        bool operator==(const Application&) const = default;
    };

    static constexpr int kFormatVersion = 1;

    // Errors: "invalid_scenario" with a message that names the offending key path.
    static Result<SimScenario> parse(std::string_view jsonText);
    // The scenario the shell runs on unless told otherwise: a desktop with a few applications.
    static SimScenario builtIn();
    // Its text, as SimScenario::parse reads it.
    static std::string_view builtInText();

    // Sets the simulated Mac's state from the scenario: the preference domains it names are replaced
    // whole, its applications installed and started, and the Dock starts afresh with its preferences.
    // Errors: what the simulated Mac reported (a bundle that could not be written, ...).
    Result<void> applyTo(SimMac& mac) const;

    // The icon files of the applied scenario that decode late, with their delays, for an image
    // decoder that waits (SimLateImages).
    struct LateIcon {
        std::string path;
        double seconds = 0;
    };
    std::vector<LateIcon> lateIcons(const SimMac& mac) const;

    const std::string& name() const { return name_; }
    const std::map<std::string, PlistValue::Dictionary>& preferenceDomains() const { return domains_; }
    const std::vector<Application>& applications() const { return applications_; }
    const std::vector<ScenarioCalendar>& calendars() const { return calendars_; }
    const std::vector<ScenarioEvent>& events() const { return events_; }
    const std::optional<ScenarioInputSources>& inputSources() const { return inputSources_; }
    const std::vector<ScenarioNotification>& notifications() const { return notifications_; }

private:
    std::string name_;
    std::map<std::string, PlistValue::Dictionary> domains_;
    std::vector<Application> applications_;
    std::vector<ScenarioCalendar> calendars_;
    std::vector<ScenarioEvent> events_;
    std::optional<ScenarioInputSources> inputSources_;
    std::vector<ScenarioDocument> documents_;
    std::vector<ScenarioNotification> notifications_;
    // The "system" section, when the scenario has one.
    std::shared_ptr<const ScenarioSystemSettings> system_;
    // How the user answers open panels: a path chosen, or nothing (cancel); absent: tests answer.
    std::optional<std::optional<std::string>> openPanelAnswer_;
    // What the user has allowed the shell ("privacy").
    std::vector<PrivacyService> grants_;
};

}  // namespace qvt::sim
