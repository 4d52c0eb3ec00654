// JSONValue: the one dynamic value of the system; every bridge payload, result and event payload
// is an object of them.
//
//   JSONValue::Object result{{"state", "opened"}, {"count", 3}};
//   auto decoded = JSONValue::decode(R"({"id":"7","type":"taskbar.items"})");
//   if (decoded) if (auto* id = decoded->find("id")) ...
//   auto text = JSONValue(result).encode();  // fails for a non-finite number or invalid UTF-8
//
// Six cases, in tag order: string, number (a double), bool, object, array, null. Decoding never
// coerces (true is never 1, "1" is never 1) and rejects nesting deeper than kMaxDepth so hostile
// input cannot exhaust the stack. Equality is structural; strings compare by canonical equivalence.
// An object keeps its members in key order (see FlatMap), the order they are written in;
// JSONWriter writes the same text onto a string the caller holds. A plain value; no thread affinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/json/FlatMap.h"
#include "platform/Result.h"

namespace qvt {

class JSONValue {
public:
    // Members in ascending key order, as the writer puts them out; see FlatMap for what a held
    // reference survives.
    using Object = FlatMap<JSONValue>;
    using Array = std::vector<JSONValue>;
    enum class Kind { string = 0, number = 1, boolean = 2, object = 3, array = 4, null = 5 };

    static constexpr std::size_t kMaxDepth = 512;

    JSONValue() : storage_(std::nullptr_t{}) {}
    JSONValue(std::nullptr_t) : storage_(std::nullptr_t{}) {}    // NOLINT: implicit by design
    JSONValue(std::string v) : storage_(std::move(v)) {}         // NOLINT
    JSONValue(std::string_view v) : storage_(std::string(v)) {}  // NOLINT
    JSONValue(const char* v) : storage_(std::string(v)) {}       // NOLINT
    JSONValue(bool v) : storage_(v) {}                           // NOLINT
    template <typename N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) JSONValue(N v)
        : storage_(static_cast<double>(v)) {}        // NOLINT
    JSONValue(Object v) : storage_(std::move(v)) {}  // NOLINT
    JSONValue(Array v) : storage_(std::move(v)) {}   // NOLINT

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    std::optional<double> asNumber() const {
        if (auto* v = std::get_if<double>(&storage_)) return *v;
        return std::nullopt;
    }
    std::optional<bool> asBool() const {
        if (auto* v = std::get_if<bool>(&storage_)) return *v;
        return std::nullopt;
    }
    const Object* asObject() const { return std::get_if<Object>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    Object* asObject() { return std::get_if<Object>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }

    // The member of an object, or nullptr when this is not an object or has no such key.
    const JSONValue* find(std::string_view key) const;

    // Reads one JSON text. Errors: code "invalid_json" (not JSON, not UTF-8, nested too deeply).
    static Result<JSONValue> decode(std::string_view text);
    // Reads one JSON text that must be an object.
    static Result<Object> decodeObject(std::string_view text);

    // Writes compact JSON text. Errors: code "invalid_value" for a non-finite number or a string
    // that is not valid UTF-8.
    Result<std::string> encode() const;
    static Result<std::string> encode(const Object& object);
    // The JSON string literal of a text, quotes included.
    static Result<std::string> encodeString(std::string_view text);

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    // Builds decoded values in place, through the constructor below, which only it can call.
    class Decoder;
    class DecoderKey {
        friend class Decoder;
        DecoderKey() = default;
    };

public:
    // Makes the alternative T of `args` where the value stays; for the decoder alone.
    template <typename T, typename... Args>
    JSONValue(DecoderKey, std::in_place_type_t<T> alternative, Args&&... args)
        : storage_(alternative, std::forward<Args>(args)...) {}

private:

    std::variant<std::string, double, bool, Object, Array, std::nullptr_t> storage_;
};

// Canonical-equivalence comparison of two UTF-8 texts (NFC-insensitive), as the platform's string
// equality does it.
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace qvt
