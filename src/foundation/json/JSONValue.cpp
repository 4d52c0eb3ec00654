#include "foundation/json/JSONValue.h"

#include <simdjson.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/encoding/UTF8.h"

namespace qvt {

std::optional<double> JSONValue::asNumber() const {
    if (auto* v = std::get_if<double>(&storage_)) return *v;
    return std::nullopt;
}

std::optional<bool> JSONValue::asBool() const {
    if (auto* v = std::get_if<bool>(&storage_)) return *v;
    return std::nullopt;
}

const JSONValue* JSONValue::find(std::string_view key) const {
    auto* object = asObject();
    if (!object) return nullptr;
    auto it = object->find(std::string(key));
    return it == object->end() ? nullptr : &it->second;
}

// ---- decoding ----------------------------------------------------------------------------------

namespace {

Error invalidJSON(std::string_view why) {
    return makeError("invalid_json", std::string(why));
}

Result<JSONValue> convert(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::NULL_VALUE: return JSONValue(nullptr);
        case element_type::BOOL: return JSONValue(bool(element.get_bool().value_unsafe()));
        case element_type::INT64: return JSONValue(double(element.get_int64().value_unsafe()));
        case element_type::UINT64: return JSONValue(double(element.get_uint64().value_unsafe()));
        case element_type::DOUBLE: return JSONValue(element.get_double().value_unsafe());
        case element_type::STRING: return JSONValue(std::string(element.get_string().value_unsafe()));
        case element_type::OBJECT: {
            JSONValue::Object object;
            simdjson::dom::object members = element.get_object().value_unsafe();
            for (auto field : members) {
                auto member = convert(field.value);
                if (!member) return member.error();
                // A repeated key keeps its last value.
                object.insert_or_assign(std::string(field.key), std::move(member).value());
            }
            return JSONValue(std::move(object));
        }
        case element_type::ARRAY: {
            JSONValue::Array array;
            simdjson::dom::array items = element.get_array().value_unsafe();
            for (auto item : items) {
                auto value = convert(item);
                if (!value) return value.error();
                array.push_back(std::move(value).value());
            }
            return JSONValue(std::move(array));
        }
    }
    return invalidJSON("Unsupported JSON value");
}

simdjson::dom::parser& threadParser() {
    // The parser keeps its depth limit when it grows for a larger document.
    thread_local simdjson::dom::parser parser;
    thread_local bool configured = false;
    if (!configured) {
        configured = parser.allocate(64 * 1024, JSONValue::kMaxDepth) == simdjson::SUCCESS;
    }
    return parser;
}

// The text with "e0" after every integer literal outside strings, so that integers beyond 64 bits,
// which the reader refuses as integers, are read as the doubles JSON means them to be.
std::string integersAsDoubles(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    bool inString = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                inString = false;
            }
            ++i;
            continue;
        }
        if (c == '"') inString = true;
        if (c != '-' && (c < '0' || c > '9')) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0') ++end;
        std::string_view token = text.substr(i, end - i);
        out += token;
        bool isInteger = token.find_first_not_of("-0123456789") == std::string_view::npos &&
                         token.find_first_of("0123456789") != std::string_view::npos;
        if (isInteger) out += "e0";
        i = end;
    }
    return out;
}

Result<JSONValue> parse(std::string_view text, simdjson::error_code& error) {
    auto& parser = threadParser();
    simdjson::padded_string padded(text);
    simdjson::dom::element root;
    error = parser.parse(padded).get(root);
    if (error != simdjson::SUCCESS) return invalidJSON(simdjson::error_message(error));
    return convert(root);
}

}  // namespace

Result<JSONValue> JSONValue::decode(std::string_view text) {
    simdjson::error_code error = simdjson::SUCCESS;
    auto value = parse(text, error);
    if (error == simdjson::NUMBER_ERROR) {
        // Rare: only documents with a number the fast reader refused pay for the second pass.
        simdjson::error_code retryError = simdjson::SUCCESS;
        auto retried = parse(integersAsDoubles(text), retryError);
        if (retried) return retried;
    }
    return value;
}

Result<JSONValue::Object> JSONValue::decodeObject(std::string_view text) {
    auto value = decode(text);
    if (!value) return value.error();
    auto* object = value->asObject();
    if (!object) return invalidJSON("Expected a JSON object");
    return std::move(*object);
}

// ---- encoding ----------------------------------------------------------------------------------

namespace {

class Encoder {
public:
    explicit Encoder(std::string& out) : out_(out) {}

    bool write(const JSONValue& value) {
        switch (value.kind()) {
            case JSONValue::Kind::string: return writeString(*value.asString());
            case JSONValue::Kind::number: return writeNumber(*value.asNumber());
            case JSONValue::Kind::boolean: out_ += *value.asBool() ? "true" : "false"; return true;
            case JSONValue::Kind::object: return writeObject(*value.asObject());
            case JSONValue::Kind::array: return writeArray(*value.asArray());
            case JSONValue::Kind::null: out_ += "null"; return true;
        }
        return false;
    }

    bool writeObject(const JSONValue::Object& object) {
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : object) {
            if (!first) out_ += ',';
            first = false;
            if (!writeString(key)) return false;
            out_ += ':';
            if (!write(member)) return false;
        }
        out_ += '}';
        return true;
    }

    bool writeString(std::string_view s) {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '"';
        std::size_t i = 0;
        while (i < s.size()) {
            // Copy the longest run that needs no escaping in one go.
            std::size_t run = i;
            while (run < s.size()) {
                auto c = static_cast<unsigned char>(s[run]);
                if (c >= 0x80) {
                    std::size_t length = utf8SequenceLength(s, run);
                    if (length == 0) return false;
                    run += length;
                } else if (c >= 0x20 && c != '"' && c != '\\') {
                    ++run;
                } else {
                    break;
                }
            }
            out_.append(s.data() + i, run - i);
            if (run == s.size()) break;
            auto c = static_cast<unsigned char>(s[run]);
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    out_ += "\\u00";
                    out_ += kHex[c >> 4];
                    out_ += kHex[c & 0xF];
            }
            i = run + 1;
        }
        out_ += '"';
        return true;
    }

private:
    bool writeArray(const JSONValue::Array& array) {
        out_ += '[';
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i) out_ += ',';
            if (!write(array[i])) return false;
        }
        out_ += ']';
        return true;
    }

    bool writeNumber(double number) {
        if (!std::isfinite(number)) return false;
        if (number == 0 && std::signbit(number)) {
            // "-0" would read back as the integer 0; the fraction keeps the sign.
            out_ += "-0.0";
            return true;
        }
        char buffer[32];
        // Whole numbers that a double holds exactly are written as JSON integers ("100000", not the
        // shorter "1e+05"), as readers that want an integer, such as the stored settings'
        // milliseconds, expect.
        constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
        if (std::abs(number) < kExactIntegerLimit && std::trunc(number) == number) {
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(number));
            if (ec != std::errc()) return false;
            out_.append(buffer, end);
            return true;
        }
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
        if (ec != std::errc()) return false;
        out_.append(buffer, end);
        return true;
    }

    std::string& out_;
};

Error invalidValue() {
    return makeError("invalid_value", "Value cannot be written as JSON (non-finite number or invalid UTF-8)");
}

}  // namespace

Result<std::string> JSONValue::encode() const {
    std::string out;
    if (!Encoder(out).write(*this)) return invalidValue();
    return out;
}

Result<std::string> JSONValue::encode(const Object& object) {
    std::string out;
    if (!Encoder(out).writeObject(object)) return invalidValue();
    return out;
}

Result<std::string> JSONValue::encodeString(std::string_view text) {
    std::string out;
    if (!Encoder(out).writeString(text)) return invalidValue();
    return out;
}

Result<void> JSONValue::encodeAppending(const Object& object, std::string& out) {
    if (!Encoder(out).writeObject(object)) return invalidValue();
    return {};
}

Result<void> JSONValue::encodeAppending(std::string_view text, std::string& out) {
    if (!Encoder(out).writeString(text)) return invalidValue();
    return {};
}

// ---- equality ----------------------------------------------------------------------------------

namespace {

bool isASCII(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The member of `object` whose key equals `key` as Unicode text, as string keys of the platform do.
JSONValue::Object::const_iterator findCanonicalKey(const JSONValue::Object& object, const std::string& key) {
    auto it = object.find(key);
    if (it != object.end() || isASCII(key)) return it;
    for (auto candidate = object.begin(); candidate != object.end(); ++candidate) {
        if (canonicallyEqual(candidate->first, key)) return candidate;
    }
    return object.end();
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    // Text that is not UTF-8 has no canonical form; different bytes are different text.
    if (!isValidUTF8(a) || !isValidUTF8(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    auto normalize = [&](std::string_view s) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
        return nfd->normalize(text, status);
    };
    icu::UnicodeString left = normalize(a);
    icu::UnicodeString right = normalize(b);
    return U_SUCCESS(status) && left == right;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::string: return canonicallyEqual(*a.asString(), *b.asString());
        case JSONValue::Kind::number: return *a.asNumber() == *b.asNumber();
        case JSONValue::Kind::boolean: return *a.asBool() == *b.asBool();
        case JSONValue::Kind::object: {
            const auto& left = *a.asObject();
            const auto& right = *b.asObject();
            if (left.size() != right.size()) return false;
            for (const auto& [key, value] : left) {
                auto it = findCanonicalKey(right, key);
                if (it == right.end() || !(value == it->second)) return false;
            }
            return true;
        }
        case JSONValue::Kind::array: return *a.asArray() == *b.asArray();
        case JSONValue::Kind::null: return true;
    }
    return false;
}

}  // namespace qvt
