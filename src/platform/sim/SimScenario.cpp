/*
 * Reads the JSON description of a simulated Mac and later sets a SimMac up to match it. Parsing
 * runs through small readers that return either a checked value or an error naming the path of the
 * offending member, and the first error ends the parse, so a caller gets a scenario only once the
 * whole text has been accepted. applyTo then replays the stored parts in an order that matters,
 * since applications must be installed before they are launched, and launched before their windows
 * open. Folders stay relative to the simulated disk and gain files.root() only on applying.
 * lateIcons looks applications up on the Mac, so it belongs after applyTo.
 */
#include "platform/sim/SimScenario.h"

#include <simdjson.h>

#include <algorithm>
#include <iterator>

#include "platform/Check.h"
#include "platform/Preferences.h"
#include "platform/sim/SimMac.h"
#include "platform/sim/SimScenarioBuiltIn.h"
#include "platform/sim/SimScenarioSystem.h"
#include "platform/sim/SimScenarioWindows.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// An empty path stands for the document as a whole and drops the colon, giving "Scenario must be a
// JSON object" where a member gives "Scenario openPanel: must be an object".
Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + (path.empty() ? std::string() : path + ": ") + why);
}

// Converts depth first, extending the path on the way down, so an error deep inside reads like
// "preferences.some.domain.list[2]". The first child that fails ends the whole conversion. The
// depth limit bounds the recursion: readPreferences starts a domain at 1, so a value at depth 65
// is refused.
Result<PlistValue> toPlist(element value, const std::string& path, std::size_t depth) {
    if (depth > 64) return invalid(path, "nested too deeply");
    // Each case has matched the type its getter asks for, so the getter cannot fail and
    // value_unsafe may skip the error check.
    switch (value.type()) {
        case element_type::STRING: return PlistValue(std::string(value.get_string().value_unsafe()));
        case element_type::BOOL: return PlistValue(bool(value.get_bool().value_unsafe()));
        case element_type::INT64: return PlistValue(std::int64_t(value.get_int64().value_unsafe()));
        // simdjson uses this type only for integers too large for int64: 9223372036854775807
        // arrives as INT64 above, and one more lands here.
        case element_type::UINT64: return invalid(path, "integer out of range");
        case element_type::DOUBLE: return PlistValue(value.get_double().value_unsafe());
        case element_type::NULL_VALUE: return invalid(path, "null is not a preference value");
        case element_type::ARRAY: {
            PlistValue::Array items;
            std::size_t index = 0;
            simdjson::dom::array array = value.get_array().value_unsafe();
            for (element item : array) {
                auto converted = toPlist(item, path + "[" + std::to_string(index++) + "]", depth + 1);
                QVT_TRY(converted);
                items.push_back(std::move(*converted));
            }
            return PlistValue(std::move(items));
        }
        case element_type::OBJECT: {
            PlistValue::Dictionary members;
            simdjson::dom::object object = value.get_object().value_unsafe();
            for (auto field : object) {
                std::string key(field.key);
                auto converted = toPlist(field.value, path + "." + key, depth + 1);
                QVT_TRY(converted);
                // JSON allows a repeated key; the last one wins.
                members.insert_or_assign(key, std::move(*converted));
            }
            return PlistValue(std::move(members));
        }
    }
    // Reached only by an element type that has no case above.
    return invalid(path, "unsupported value");
}

Result<std::map<std::string, PlistValue::Dictionary>> readPreferences(element value) {
    if (!value.is_object()) return invalid("preferences", "must be an object of preference domains");
    std::map<std::string, PlistValue::Dictionary> domains;
    simdjson::dom::object object = value.get_object().value_unsafe();
    for (auto field : object) {
        std::string domain(field.key);
        std::string path = "preferences." + domain;
        if (domain.empty()) return invalid(path, "a domain needs a name");
        // Refused here because applyTo empties every domain it is given before filling it.
        if (domain == kStandardDefaultsDomain) {
            return invalid(path, "the shell's own preferences live in its preference files");
        }
        if (!field.value.is_object()) return invalid(path, "must be an object of keys and values");
        // The check above guarantees an object, so a successful conversion holds a dictionary and
        // asDictionary can be dereferenced.
        auto contents = toPlist(field.value, path, 1);
        QVT_TRY(contents);
        // A domain named twice keeps only its later contents; the two are not merged.
        domains[domain] = std::move(*contents->asDictionary());
    }
    return domains;
}

Result<std::string> readString(element value, const std::string& path) {
    if (!value.is_string()) return invalid(path, "must be a string");
    return std::string(value.get_string().value_unsafe());
}

Result<bool> readBool(element value, const std::string& path) {
    if (!value.is_bool()) return invalid(path, "must be true or false");
    return bool(value.get_bool().value_unsafe());
}

// Seconds an icon takes to decode: a number from 0 to 10.
Result<double> readIconDelay(element value, const std::string& path) {
    // Integers count as numbers too, and get_double converts them, so both 2 and 2.0 are accepted.
    if (!value.is_number()) return invalid(path, "must be a number of seconds");
    double seconds = value.get_double().value_unsafe();
    // Both ends are allowed. The negated form also refuses a value that fails every comparison,
    // which "seconds < 0 || seconds > 10" would let through.
    if (!(seconds >= 0 && seconds <= 10)) return invalid(path, "must lie between 0 and 10 seconds");
    return seconds;
}

// Checks a path inside the simulated disk and returns it without trailing slashes, so
// "/Applications/" becomes "/Applications" while "/" stays as it is. Because applyTo joins the
// result to files.root() as plain text, a ".." component could lead out of that root.
Result<std::string> readFolder(element value, const std::string& path) {
    auto folder = readString(value, path);
    QVT_TRY(folder);
    if (folder->empty() || folder->front() != '/') return invalid(path, "must be an absolute path");
    std::string_view rest = *folder;
    // At the top of each round rest begins with a slash. For "/Music/../x" the first round takes
    // "Music" and leaves "/../x", and the second finds ".." and fails. Only a whole component
    // counts, so "/..old" passes, and doubled slashes merely give empty components.
    while (!rest.empty()) {
        rest.remove_prefix(1);
        auto component = rest.substr(0, rest.find('/'));
        if (component == "..") return invalid(path, "must not climb out with \"..\"");
        rest.remove_prefix(component.size());
    }
    while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    return *folder;
}

// {"choose": "/Applications/Spotify.app"} or {"cancel": true}: how the user answers open panels.
Result<std::optional<std::string>> readScenarioOpenPanel(const simdjson::dom::element& value) {
    if (!value.is_object()) return invalid("openPanel", "must be an object");
    // "choose" is looked up first, so it decides when both keys are present. The result is a path
    // for a choice and an empty optional for a cancelled panel; applyTo keeps the two apart.
    if (auto choose = value["choose"]; !choose.error()) {
        auto folder = readFolder(choose.value_unsafe(), "openPanel.choose");
        QVT_TRY(folder);
        return std::optional<std::string>(std::move(*folder));
    }
    if (auto cancel = value["cancel"]; !cancel.error() && cancel.value_unsafe().is_bool())
        return std::optional<std::string>();
    return invalid("openPanel", "needs \"choose\" (a path) or \"cancel\": true");
}

Result<std::vector<std::string>> readFolders(element value, const std::string& path) {
    if (!value.is_array()) return invalid(path, "must be an array of folders");
    std::vector<std::string> folders;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) {
        // Every item is either added or ends the reading, so the size is also the index of the
        // current item.
        auto folder = readFolder(item, path + "[" + std::to_string(folders.size()) + "]");
        QVT_TRY(folder);
        folders.push_back(std::move(*folder));
    }
    return folders;
}

Result<std::uint32_t> readColour(element value, const std::string& path) {
    auto text = readString(value, path);
    QVT_TRY(text);
    // These three tests together mean that stoul below cannot throw and that the result fits in 24
    // bits: "#FF8000" gives 0xFF8000. Short forms such as "#F80" are refused.
    bool wellFormed = text->size() == 7 && text->front() == '#' &&
                      text->find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!wellFormed) return invalid(path, "must be a colour written #RRGGBB");
    return static_cast<std::uint32_t>(std::stoul(text->substr(1), nullptr, 16));
}

// Moves a read value into its field, or passes the reading's error on.
template <typename T, typename Field>
Result<void> store(Result<T> read, Field& field) {
    // On an error the field keeps the value it had. Field is a separate type from T so that a
    // plain value can also be stored in an optional, as with iconColor.
    if (!read) return read.error();
    field = std::move(*read);
    return {};
}

// Members may come in any order, so rules that involve several of them wait until the loop is
// done. An unknown key is an error, which makes a misspelt key show up instead of being ignored.
Result<SimScenario::Application> readApplication(element value, const std::string& path) {
    if (!value.is_object()) return invalid(path, "must be an object");
    SimScenario::Application app;
    simdjson::dom::object members = value.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        std::string at = path + "." + key;
        if (key == "name") {
            QVT_TRY(store(readString(field.value, at), app.name));
        } else if (key == "bundleIdentifier") {
            QVT_TRY(store(readString(field.value, at), app.bundleIdentifier));
        } else if (key == "folder") {
            QVT_TRY(store(readFolder(field.value, at), app.folder));
        } else if (key == "running") {
            QVT_TRY(store(readBool(field.value, at), app.running));
        } else if (key == "menuBarOnly") {
            QVT_TRY(store(readBool(field.value, at), app.menuBarOnly));
        } else if (key == "iconColor") {
            QVT_TRY(store(readColour(field.value, at), app.iconColor));
        } else if (key == "iconDelay") {
            QVT_TRY(store(readIconDelay(field.value, at), app.iconDelay));
        } else if (key == "frontmost") {
            QVT_TRY(store(readBool(field.value, at), app.frontmost));
        } else if (key == "windows") {
            QVT_TRY(store(readScenarioWindows(field.value, at), app.windows));
        } else if (key == "alsoIn") {
            QVT_TRY(store(readFolders(field.value, at), app.alsoIn));
        } else {
            return invalid(at, "unknown key");
        }
    }
    // Also catches a missing "name", as the field is then still empty.
    if (app.name.empty() || app.name.find('/') != std::string::npos) {
        return invalid(path + ".name", "must be a non-empty name without \"/\"");
    }
    if (app.bundleIdentifier.empty()) return invalid(path + ".bundleIdentifier", "must not be empty");
    // applyTo skips applications that are not running, so without this rule their windows or their
    // place in front would be dropped silently.
    if ((app.frontmost || !app.windows.empty()) && !app.running)
        return invalid(path + ".running", "must be true for an application with windows or in front");
    return app;
}

Result<std::vector<SimScenario::Application>> readApplications(element value) {
    if (!value.is_array()) return invalid("applications", "must be an array");
    std::vector<SimScenario::Application> apps;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) {
        std::string path = "applications[" + std::to_string(apps.size()) + "]";
        auto app = readApplication(item, path);
        QVT_TRY(app);
        // Identifiers must be unique because applyTo launches by identifier and lateIcons finds
        // the installed path by it. The error points at the later of the two entries.
        for (const auto& earlier : apps) {
            if (earlier.bundleIdentifier == app->bundleIdentifier) {
                return invalid(path + ".bundleIdentifier", "repeats " + app->bundleIdentifier);
            }
            if (earlier.frontmost && app->frontmost)
                return invalid(path + ".frontmost", "only one application");
        }
        apps.push_back(std::move(*app));
    }
    return apps;
}

SimAppSpec specOf(const SimScenario::Application& app, const SimFileSystem& files) {
    SimAppSpec spec;
    spec.name = app.name;
    spec.bundleIdentifier = app.bundleIdentifier;
    // Without a folder in the scenario, the spec keeps its own default.
    if (!app.folder.empty()) spec.folder = files.root() + app.folder;
    spec.activationPolicy = app.menuBarOnly ? ActivationPolicy::accessory : ActivationPolicy::regular;
    if (app.iconColor) {
        // Takes one byte out of 0xRRGGBB: for 0xFF8000, shift 16 gives 0xFF, shift 8 gives 0x80
        // and shift 0 gives 0x00.
        auto channel = [&](int shift) { return static_cast<std::uint8_t>((*app.iconColor >> shift) & 0xFF); };
        spec.iconFile = "AppIcon";
        // lateIcons looks for this same resource name, so the two must change together.
        spec.resources["AppIcon.icns"] = SimImages::solidPNG(64, {channel(16), channel(8), channel(0), 0xFF});
    }
    return spec;
}

}  // namespace

// "privacy": the names of the privacy grants the user has given the shell.
static Result<std::vector<PrivacyService>> readPrivacyGrants(element value) {
    // Built once, on the first call. The string_view keys refer to literals, which last as long as
    // the program.
    static const std::map<std::string_view, PrivacyService> kNames = {
        {"accessibility", PrivacyService::accessibility},
        {"inputMonitoring", PrivacyService::listenEvent},
        {"screenRecording", PrivacyService::screenCapture},
        {"fullDiskAccess", PrivacyService::fullDiskAccess},
    };
    if (!value.is_array()) return invalid("privacy", "must be an array of permission names");
    std::vector<PrivacyService> grants;
    simdjson::dom::array names = value.get_array().value_unsafe();
    for (element name : names) {
        // Anything but a string goes straight to end(), so get_string is never asked for the wrong
        // type and both mistakes give the same error.
        auto found = name.is_string() ? kNames.find(name.get_string().value_unsafe()) : kNames.end();
        if (found == kNames.end()) return invalid("privacy", "names an unknown permission");
        grants.push_back(found->second);
    }
    return grants;
}

Result<SimScenario> SimScenario::parse(std::string_view jsonText) {
    // The parser owns the memory that every element points into, so it must outlive them all,
    // including the events element kept until after the loop. What the scenario stores from here
    // is copied out.
    simdjson::dom::parser parser;
    // simdjson reads a little past the end of its input, so the text is copied into a buffer with
    // spare room.
    simdjson::padded_string padded(jsonText);
    element root;
    if (auto error = parser.parse(padded).get(root)) {
        return invalid("", std::string("is not valid JSON: ") + simdjson::error_message(error));
    }
    if (!root.is_object()) return invalid("", "must be a JSON object");

    SimScenario scenario;
    bool sawVersion = false;
    std::optional<element> events;
    simdjson::dom::object members = root.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        if (key == "scenario") {
            // The type is tested before the number, so "1" and 1.0 are refused as well as 2.
            if (!field.value.is_int64() || field.value.get_int64().value_unsafe() != kFormatVersion) {
                return invalid(key, "unsupported format version (this shell reads version 1)");
            }
            sawVersion = true;
        } else if (key == "name") {
            if (!field.value.is_string()) return invalid(key, "must be a string");
            scenario.name_ = std::string(field.value.get_string().value_unsafe());
        } else if (key == "preferences") {
            auto domains = readPreferences(field.value);
            QVT_TRY(domains);
            scenario.domains_ = std::move(*domains);
        } else if (key == "applications") {
            auto apps = readApplications(field.value);
            QVT_TRY(apps);
            scenario.applications_ = std::move(*apps);
        } else if (key == "calendars") {
            QVT_TRY(store(readScenarioCalendars(field.value), scenario.calendars_));
        } else if (key == "events") {
            events = field.value;  // read once the calendars are known
        } else if (key == "inputSources") {
            QVT_TRY(store(readScenarioInputSources(field.value), scenario.inputSources_));
        } else if (key == "openPanel") {
            auto answer = readScenarioOpenPanel(field.value);
            QVT_TRY(answer);
            scenario.openPanelAnswer_ = std::move(*answer);
        } else if (key == "documents") {
            QVT_TRY(store(readScenarioDocuments(field.value), scenario.documents_));
        } else if (key == "notifications") {
            auto notifications = readScenarioNotifications(field.value);
            QVT_TRY(notifications);
            scenario.notifications_ = std::move(*notifications);
        } else if (key == "system") {
            auto system = readScenarioSystemSettings(field.value);
            QVT_TRY(system);
            // Stays null when the key is absent, which applyTo takes as leaving the system
            // settings alone.
            scenario.system_ = std::make_shared<ScenarioSystemSettings>(std::move(*system));
        } else if (key == "privacy") {
            QVT_TRY(store(readPrivacyGrants(field.value), scenario.grants_));
        } else {
            return invalid(key, "unknown key");
        }
    }
    // Tested after the loop because the version may stand anywhere; a fault in another member is
    // therefore reported first.
    if (!sawVersion) return invalid("scenario", "missing (the format version, 1)");
    // Events are checked against the calendars, so reading them here lets "events" come before
    // "calendars" in the text.
    if (events) QVT_TRY(store(readScenarioEvents(*events, scenario.calendars_), scenario.events_));
    return scenario;
}

std::string_view SimScenario::builtInText() {
    return builtInScenarioText();
}

SimScenario SimScenario::builtIn() {
    auto scenario = parse(builtInText());
    // The text ships with the program, so a failure here is a programming error and not something
    // a caller could handle. The check must precede the dereference below.
    QVT_CHECK(scenario.ok());
    return std::move(*scenario);
}

// Stops at the first failure and does not undo the steps already taken, so after an error the Mac
// is only partly set up.
Result<void> SimScenario::applyTo(SimMac& mac) const {
    for (const auto& [domain, contents] : domains_) {
        // Clearing first leaves each named domain with exactly the scenario's keys. An empty
        // object thus empties its domain, and domains the scenario does not name are untouched.
        for (const auto& key : mac.preferences.keys(domain))
            QVT_TRY(mac.preferences.removeValue(domain, key));
        for (const auto& [key, value] : contents) QVT_TRY(mac.preferences.setValue(domain, key, value));
    }
    for (const auto& app : applications_) {
        // The copies first, so that the workspace knows the application by its own folder.
        for (const auto& folder : app.alsoIn) {
            auto copy = specOf(app, mac.files);
            copy.folder = mac.files.root() + folder;
            QVT_TRY(mac.workspace.installApp(copy));
        }
        auto installed = mac.workspace.installApp(specOf(app, mac.files));
        if (!installed) return installed.error();
        indexScenarioApplication(mac, app.name, app.bundleIdentifier, *installed);
    }
    std::optional<int> frontmost;
    // A second pass, so every application is installed before the first one launches.
    for (const auto& app : applications_) {
        if (!app.running) continue;
        auto launched = mac.workspace.launchApp(app.bundleIdentifier);
        if (!launched) return launched.error();
        QVT_TRY(openScenarioWindows(mac, launched->processIdentifier, app.windows));
        if (app.frontmost) frontmost = launched->processIdentifier;
    }
    // Left until every launch and window is done, so that none of them comes after the chosen
    // application is brought to the front.
    if (frontmost) mac.workspace.activate(*frontmost, ActivationOptions::none);
    if (system_) applyScenarioSystemSettings(*system_, mac.system);
    // Preferences, running applications and system settings are in place by now, so whatever the
    // dock reads at launch is the scenario's state.
    mac.dock.launch();
    // Without calendars the authorization stays as it was.
    if (!calendars_.empty()) {
        mac.privacy.setCalendarAuthorization(CalendarAuthorization::fullAccess);
        applyScenarioCalendar(calendars_, events_, mac);
    }
    if (inputSources_) applyScenarioInputSources(*inputSources_, mac);
    if (openPanelAnswer_) {
        // Two levels of optional: the outer one is empty when the scenario has no "openPanel",
        // which leaves the panels' answer alone, and the inner one is empty for a cancelled panel.
        // A choice of "/Music" is handed over as files.root() + "/Music".
        mac.panels.setOpenPanelAnswer(*openPanelAnswer_
                                          ? std::optional<std::string>(mac.files.root() + **openPanelAnswer_)
                                          : std::optional<std::string>());
    }
    for (PrivacyService service : grants_) mac.privacy.grant(service);
    QVT_TRY(applyScenarioDocuments(documents_, mac));
    QVT_TRY(applyScenarioNotifications(notifications_, mac));
    return {};
}

std::vector<SimScenario::LateIcon> SimScenario::lateIcons(const SimMac& mac) const {
    std::vector<LateIcon> late;
    for (const auto& app : applications_) {
        // specOf adds an icon file only when there is a colour, so a delay without one has nothing
        // to hold back.
        if (app.iconDelay <= 0 || !app.iconColor) continue;
        // Each lookup runs only if the one before it succeeded, and an application that is not
        // found is skipped without an error. One path is asked for per identifier, so copies from
        // "alsoIn" get no entries of their own.
        auto path = mac.workspace.pathForApplication(app.bundleIdentifier);
        auto bundle = path ? mac.bundles.bundleAt(*path) : std::nullopt;
        auto icon = bundle ? mac.bundles.pathForResource(*bundle, "AppIcon.icns") : std::nullopt;
        if (icon) late.push_back({*icon, app.iconDelay});
    }
    return late;
}

}  // namespace qvt::sim
