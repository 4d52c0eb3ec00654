#include "foundation/json/JSONValue.h"

#include <simdjson.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "foundation/encoding/UTF8.h"
#include "foundation/json/JSONWriter.h"

namespace qvt {

const JSONValue* JSONValue::find(std::string_view key) const {
    auto* object = asObject();
    if (!object) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

// ---- decoding ----------------------------------------------------------------------------------

namespace {

Error invalidJSON(std::string_view why) {
    return makeError("invalid_json", std::string(why));
}

}  // namespace

// Builds the value of a parsed document: each member and element is constructed where it stays
// (a container only hands over its storage), containers are sized from the document before they
// are filled, so each object and array costs one allocation, and an object's members are put in key
// order before any of them is built, so no built value is ever moved or compared again to sort them.
class JSONValue::Decoder {
public:
    // Reads one JSON text; `error` is the reader's own verdict.
    static Result<JSONValue> parse(std::string_view text, simdjson::error_code& error);

    bool failed() const { return failed_; }

    // Makes the value of `element` through `place`, which constructs a JSONValue from its arguments
    // where the value stays.
    template <typename Place>
    void build(simdjson::dom::element element, Place&& place) {
        using simdjson::dom::element_type;
        switch (element.type()) {
            case element_type::NULL_VALUE: place(nullptr); return;
            case element_type::BOOL: place(bool(element.get_bool().value_unsafe())); return;
            case element_type::INT64: place(double(element.get_int64().value_unsafe())); return;
            case element_type::UINT64: place(double(element.get_uint64().value_unsafe())); return;
            case element_type::DOUBLE: place(double(element.get_double().value_unsafe())); return;
            case element_type::STRING: {
                const std::string_view text = element.get_string().value_unsafe();
                place(DecoderKey(), std::in_place_type<std::string>, text.data(), text.size());
                return;
            }
            case element_type::OBJECT:
                place(DecoderKey(), std::in_place_type<Object>, object(element.get_object().value_unsafe()));
                return;
            case element_type::ARRAY:
                place(DecoderKey(), std::in_place_type<Array>, array(element.get_array().value_unsafe()));
                return;
        }
        failed_ = true;
        place(nullptr);
    }

private:
    struct Member {
        std::string_view key;
        simdjson::dom::element value;
    };
    // Byte order, as std::string compares; most keys differ in their first byte, which is
    // compared here without a call.
    static bool keyBefore(const Member& a, const Member& b) {
        if (!a.key.empty() && !b.key.empty() && a.key.front() != b.key.front())
            return static_cast<unsigned char>(a.key.front()) < static_cast<unsigned char>(b.key.front());
        return a.key < b.key;
    }

    Object object(simdjson::dom::object members) {
        // Nested objects stack their members after this one's, so this one's are read by index.
        auto& pending = scratch();
        const std::size_t base = pending.size();
        for (auto field : members) pending.push_back({field.key, field.value});
        putInKeyOrder(pending.begin() + std::ptrdiff_t(base), pending.end());
        Object::Storage items;
        items.reserve(pending.size() - base);
        for (std::size_t i = base; i < pending.size(); ++i) {
            // Of repeated keys the last one stays, as the sort is stable.
            if (i + 1 < pending.size() && pending[i].key == pending[i + 1].key) continue;
            const Member member = pending[i];
            build(member.value, [&](auto&&... value) {
                items.emplace_back(std::piecewise_construct,
                                   std::forward_as_tuple(member.key.data(), member.key.size()),
                                   std::forward_as_tuple(std::forward<decltype(value)>(value)...));
            });
        }
        pending.resize(base);
        return Object::adoptingOrdered(std::move(items));
    }

    Array array(simdjson::dom::array elements) {
        Array items;
        items.reserve(elements.size());
        for (auto element : elements) {
            build(element, [&](auto&&... value) { items.emplace_back(std::forward<decltype(value)>(value)...); });
        }
        return items;
    }

    // Stable; an insertion sort for the few members of a typical object needs no scratch memory.
    static void putInKeyOrder(std::vector<Member>::iterator first, std::vector<Member>::iterator last) {
        if (std::is_sorted(first, last, keyBefore)) return;
        if (last - first > 32) return std::stable_sort(first, last, keyBefore);
        for (auto it = first + 1; it < last; ++it) {
            Member moving = *it;
            auto hole = it;
            for (; hole != first && keyBefore(moving, *(hole - 1)); --hole) *hole = *(hole - 1);
            *hole = moving;
        }
    }

    // Kept per thread, so that decoding allocates nothing for it once the thread has seen its
    // widest document.
    static std::vector<Member>& scratch() {
        thread_local std::vector<Member> members;
        return members;
    }

    bool failed_ = false;
};

namespace {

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

}  // namespace

Result<JSONValue> JSONValue::Decoder::parse(std::string_view text, simdjson::error_code& error) {
    auto& parser = threadParser();
    simdjson::dom::element root;
    // The parser copies the text into a padded buffer it keeps for the next document; an empty view
    // may carry no pointer at all, which the copy must not be given.
    const char* data = text.data() != nullptr ? text.data() : "";
    error = parser.parse(data, text.size()).get(root);
    if (error != simdjson::SUCCESS) return invalidJSON(simdjson::error_message(error));
    JSONValue value;
    Decoder decoder;
    decoder.build(root, [&](auto&&... made) { value = JSONValue(std::forward<decltype(made)>(made)...); });
    if (decoder.failed()) return invalidJSON("Unsupported JSON value");
    return value;
}

Result<JSONValue> JSONValue::decode(std::string_view text) {
    simdjson::error_code error = simdjson::SUCCESS;
    auto value = Decoder::parse(text, error);
    if (error == simdjson::NUMBER_ERROR) {
        // Rare: only documents with a number the fast reader refused pay for the second pass.
        simdjson::error_code retryError = simdjson::SUCCESS;
        auto retried = Decoder::parse(integersAsDoubles(text), retryError);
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

Result<std::string> JSONValue::encode() const {
    std::string out;
    if (!JSONWriter(out).value(*this)) return JSONWriter::unwritableError();
    return out;
}

Result<std::string> JSONValue::encode(const Object& object) {
    std::string out;
    if (!JSONWriter(out).object(object)) return JSONWriter::unwritableError();
    return out;
}

Result<std::string> JSONValue::encodeString(std::string_view text) {
    std::string out;
    if (!JSONWriter(out).string(text)) return JSONWriter::unwritableError();
    return out;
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
