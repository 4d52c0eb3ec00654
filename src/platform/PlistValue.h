// PlistValue: a property-list value as preference domains and Info.plist files hold them.
//
//   PlistValue v = PlistValue::dictionary({{"autohide", true}, {"autohide-delay", 0.5}});
//   if (auto* flag = v.find("autohide")) if (auto b = flag->asBool()) ...
//
// Integers and reals are kept apart (a preference restored must come back as it was written) and
// a data value is never a string. Dates are seconds since 2001-01-01 UTC, as on the platform.
// A plain value; no thread affinity.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvt {

class PlistValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    struct Date {
        double secondsSince2001 = 0;
        bool operator==(const Date&) const = default;
    };
    enum class Kind { data, string, integer, real, boolean, date, array, dictionary };

    PlistValue() : storage_(std::string()) {}
    PlistValue(Data v) : storage_(std::move(v)) {}                     // NOLINT
    PlistValue(std::string v) : storage_(std::move(v)) {}              // NOLINT
    PlistValue(const char* v) : storage_(std::string(v)) {}            // NOLINT
    PlistValue(std::int64_t v) : storage_(v) {}                        // NOLINT
    PlistValue(int v) : storage_(static_cast<std::int64_t>(v)) {}      // NOLINT
    PlistValue(double v) : storage_(v) {}                              // NOLINT
    PlistValue(bool v) : storage_(v) {}                                // NOLINT
    PlistValue(Date v) : storage_(v) {}                                // NOLINT
    PlistValue(Array v) : storage_(std::move(v)) {}                    // NOLINT
    PlistValue(Dictionary v) : storage_(std::move(v)) {}               // NOLINT

    static PlistValue dictionary(Dictionary d = {}) { return PlistValue(std::move(d)); }
    static PlistValue array(Array a = {}) { return PlistValue(std::move(a)); }
    static PlistValue data(Data d) { return PlistValue(std::move(d)); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }

    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    std::optional<std::int64_t> asInteger() const;
    // A real, or an integer read as a real (the platform's number bridging).
    std::optional<double> asNumber() const;
    std::optional<bool> asBool() const;
    std::optional<Date> asDate() const;
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }

    // The member of a dictionary, or nullptr when this is not a dictionary or has no such key.
    const PlistValue* find(const std::string& key) const;

    bool operator==(const PlistValue&) const = default;

private:
    std::variant<Data, std::string, std::int64_t, double, bool, Date, Array, Dictionary> storage_;
};

inline std::optional<std::int64_t> PlistValue::asInteger() const {
    if (auto* v = std::get_if<std::int64_t>(&storage_)) return *v;
    return std::nullopt;
}
inline std::optional<double> PlistValue::asNumber() const {
    if (auto* v = std::get_if<double>(&storage_)) return *v;
    if (auto* v = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*v);
    return std::nullopt;
}
inline std::optional<bool> PlistValue::asBool() const {
    if (auto* v = std::get_if<bool>(&storage_)) return *v;
    return std::nullopt;
}
inline std::optional<PlistValue::Date> PlistValue::asDate() const {
    if (auto* v = std::get_if<Date>(&storage_)) return *v;
    return std::nullopt;
}
inline const PlistValue* PlistValue::find(const std::string& key) const {
    auto* dict = asDictionary();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

}  // namespace qvt
