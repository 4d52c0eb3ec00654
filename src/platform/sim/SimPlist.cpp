#include "platform/sim/SimPlist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace qvt::sim {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Nesting deeper than this is refused rather than risking the stack on a hostile file.
constexpr int kMaxDepth = 64;

Result<PlistValue> fromNode(plist_t node, int depth);

Result<PlistValue> fromDictionary(plist_t node, int depth) {
    PlistValue::Dictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    Result<void> failure;
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        auto value = fromNode(item, depth + 1);
        std::string keyText = key ? key : "";
        std::free(key);
        if (!value) {
            failure = value.error();
            break;
        }
        dictionary.insert_or_assign(std::move(keyText), std::move(*value));
    }
    std::free(iter);
    if (!failure) return failure.error();
    return PlistValue(std::move(dictionary));
}

Result<PlistValue> fromArray(plist_t node, int depth) {
    PlistValue::Array array;
    uint32_t size = plist_array_get_size(node);
    for (uint32_t i = 0; i < size; ++i) {
        auto value = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!value) return value.error();
        array.push_back(std::move(*value));
    }
    return PlistValue(std::move(array));
}

Result<PlistValue> fromNode(plist_t node, int depth) {
    if (depth > kMaxDepth) return makeError("invalid_plist", "Property list nested too deeply");
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: return fromDictionary(node, depth);
        case PLIST_ARRAY: return fromArray(node, depth);
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            std::string value = text ? text : "";
            std::free(text);
            return PlistValue(std::move(value));
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue(value != 0);
        }
        case PLIST_UINT: {
            // libplist keeps negative integers as their two's-complement bit pattern.
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return PlistValue(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            return PlistValue(PlistValue::Date{seconds + micros / 1e6});
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            PlistValue::Data data(bytes, bytes + (bytes ? length : 0));
            std::free(bytes);
            return PlistValue::data(std::move(data));
        }
        default: return makeError("invalid_plist", "Unsupported property-list value");
    }
}

plist_t toNode(const PlistValue& value) {
    switch (value.kind()) {
        case PlistValue::Kind::dictionary: {
            plist_t dict = plist_new_dict();
            for (const auto& [key, member] : *value.asDictionary())
                plist_dict_set_item(dict, key.c_str(), toNode(member));
            return dict;
        }
        case PlistValue::Kind::array: {
            plist_t array = plist_new_array();
            for (const auto& member : *value.asArray()) plist_array_append_item(array, toNode(member));
            return array;
        }
        case PlistValue::Kind::string: return plist_new_string(value.asString()->c_str());
        case PlistValue::Kind::boolean: return plist_new_bool(*value.asBool() ? 1 : 0);
        case PlistValue::Kind::integer: return plist_new_uint(static_cast<uint64_t>(*value.asInteger()));
        case PlistValue::Kind::real: return plist_new_real(*value.asNumber());
        case PlistValue::Kind::date: {
            double seconds = value.asDate()->secondsSince2001;
            auto whole = static_cast<int32_t>(seconds);
            return plist_new_date(whole, static_cast<int32_t>((seconds - whole) * 1e6));
        }
        case PlistValue::Kind::data: {
            const auto& data = *value.asData();
            return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
        }
    }
    return plist_new_string("");
}

}  // namespace

Result<PlistValue> parsePlist(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return makeError("invalid_plist", "Not a property list");
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                      &root);
    if (!root) return makeError("invalid_plist", "Not a property list");
    PlistPtr owner(root);
    return fromNode(root, 0);
}

Result<std::vector<std::uint8_t>> encodePlistXML(const PlistValue& value) {
    PlistPtr root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) return makeError("encode_failed", "Property list could not be written");
    std::vector<std::uint8_t> bytes(xml, xml + length);
    plist_to_xml_free(xml);
    return bytes;
}

}  // namespace qvt::sim
