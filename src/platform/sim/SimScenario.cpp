#include "platform/sim/SimScenario.h"

#include <simdjson.h>

#include "platform/Check.h"
#include "platform/Preferences.h"
#include "platform/sim/SimMac.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + (path.empty() ? std::string() : path + ": ") + why);
}

Result<PlistValue> toPlist(element value, const std::string& path, std::size_t depth) {
    if (depth > 64) return invalid(path, "nested too deeply");
    switch (value.type()) {
        case element_type::STRING: return PlistValue(std::string(value.get_string().value_unsafe()));
        case element_type::BOOL: return PlistValue(bool(value.get_bool().value_unsafe()));
        case element_type::INT64: return PlistValue(std::int64_t(value.get_int64().value_unsafe()));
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
                members.insert_or_assign(key, std::move(*converted));
            }
            return PlistValue(std::move(members));
        }
    }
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
        if (domain == kStandardDefaultsDomain) {
            return invalid(path, "the shell's own preferences live in its preference files");
        }
        if (!field.value.is_object()) return invalid(path, "must be an object of keys and values");
        auto contents = toPlist(field.value, path, 1);
        QVT_TRY(contents);
        domains[domain] = std::move(*contents->asDictionary());
    }
    return domains;
}

}  // namespace

Result<SimScenario> SimScenario::parse(std::string_view jsonText) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(jsonText);
    element root;
    if (auto error = parser.parse(padded).get(root)) {
        return invalid("", std::string("is not valid JSON: ") + simdjson::error_message(error));
    }
    if (!root.is_object()) return invalid("", "must be a JSON object");

    SimScenario scenario;
    bool sawVersion = false;
    simdjson::dom::object members = root.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        if (key == "scenario") {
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
        } else {
            return invalid(key, "unknown key");
        }
    }
    if (!sawVersion) return invalid("scenario", "missing (the format version, 1)");
    return scenario;
}

SimScenario SimScenario::builtIn() {
    auto scenario = parse(builtInText());
    QVT_CHECK(scenario.ok());
    return std::move(*scenario);
}

Result<void> SimScenario::applyTo(SimMac& mac) const {
    for (const auto& [domain, contents] : domains_) {
        for (const auto& key : mac.preferences.keys(domain))
            QVT_TRY(mac.preferences.removeValue(domain, key));
        for (const auto& [key, value] : contents) QVT_TRY(mac.preferences.setValue(domain, key, value));
    }
    mac.dock.launch();
    return {};
}

}  // namespace qvt::sim
