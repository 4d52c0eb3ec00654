/*
 * Converts between libplist's node trees and `PlistValue`, in both directions by recursion over
 * arrays and dictionaries. Decoding checks size and nesting before libplist sees the bytes, then
 * copies the tree into values and frees it. Encoding builds a tree first, refusing text, dates and
 * depths that cannot be written, and then hands it to the binary or XML writer. Errors travel up
 * as results, and the owning `Node` frees a half-built tree on the way. There is no shared state
 * between calls.
 */
#include "platform/plist/PlistCodec.h"

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/plist/PlistDepthGuard.h"

namespace qvt {

namespace {

// `plist_free` frees a node with all its children, so a `Node` may own only a root; a child is
// released once a parent has taken it.
struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<std::remove_pointer_t<plist_t>, NodeDeleter>;

constexpr std::string_view kUidKey = "CF$UID";
constexpr double kMicrosPerSecond = 1e6;

Error unencodable(std::string why) {
    return makeError("unencodable", "Cannot encode property list: " + why);
}
Error invalid(std::string why) {
    return makeError("invalid_plist", "Property list is malformed: " + why);
}
Error tooDeep() {
    return makeError("too_deep",
                     "Property list nests deeper than " + std::to_string(PlistCodec::kMaxDepth) + " levels");
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // a lead of 0xF8 and above.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // Leads 0xC0 and 0xC1 could only encode ASCII in two bytes, which is overlong. The last
        // test catches a sequence cut off by the end of the text.
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return false;
        // The shift keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Rejects overlong forms, values above U+10FFFF and the surrogates, which have no UTF-8
        // form.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Text goes to libplist as a C string, so a NUL inside it would silently cut off the rest.
Result<void> checkText(const std::string& text, std::string_view what) {
    if (text.find('\0') != std::string::npos)
        return unencodable(std::string(what) + " holds a NUL character");
    if (!isValidUtf8(text)) return unencodable(std::string(what) + " is not UTF-8");
    return {};
}

// libplist keeps a date as whole seconds (signed 32 bits) and microseconds since 2001.
Result<Node> dateNode(PlistValue::Date date) {
    double seconds = date.secondsSince2001;
    if (!std::isfinite(seconds)) return unencodable("date is not finite");
    // Rounding down keeps the fraction at or above zero for dates before 2001 too: -4.75 becomes
    // -5 and 250000.
    double whole = std::floor(seconds);
    auto micros = static_cast<std::int64_t>(std::llround((seconds - whole) * kMicrosPerSecond));
    // Rounding can reach a full second: 1.9999999 gives 1 and 1000000, carried over to 2 and 0.
    if (micros >= 1'000'000) {
        whole += 1;
        micros -= 1'000'000;
    }
    // Tested after the carry, which can push the seconds past the maximum; converting an
    // out-of-range double to an integer is undefined.
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max()) {
        return unencodable("date out of range");
    }
    return Node(plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>(micros)));
}

// libplist reads a negative date with a fraction as truncated seconds and a positive fraction
// (-4.75 as -4 and 750000), so the fraction counts away from zero there.
PlistValue::Date dateValue(std::int32_t seconds, std::int32_t micros) {
    double fraction = std::abs(micros) / kMicrosPerSecond;
    if (seconds < 0) return {seconds - fraction};
    // Covers the second before 2001, where the whole part is 0 and has no sign: 0 and -250000 give
    // -0.25.
    if (micros < 0) return {seconds - fraction};
    return {seconds + fraction};
}

Result<Node> toNode(const PlistValue& value, int depth);

Result<Node> arrayNode(const PlistValue::Array& array, int depth) {
    Node node(plist_new_array());
    for (const auto& item : array) {
        auto child = toNode(item, depth + 1);
        if (!child) return child.error();
        // The array takes ownership of the released child, and freeing the array then frees it as
        // well.
        plist_array_append_item(node.get(), child->release());
    }
    return node;
}

Result<Node> dictionaryNode(const PlistValue::Dictionary& dictionary, int depth) {
    Node node(plist_new_dict());
    for (const auto& [key, item] : dictionary) {
        QVT_TRY(checkText(key, "a key"));
        auto child = toNode(item, depth + 1);
        if (!child) return child.error();
        plist_dict_set_item(node.get(), key.c_str(), child->release());
    }
    return node;
}

// The root has depth 0 and each container adds one, so `kMaxDepth` nested containers pass and one
// more is refused. Scalars are not limited, as they do not recurse.
Result<Node> toNode(const PlistValue& value, int depth) {
    using Kind = PlistValue::Kind;
    switch (value.kind()) {
        case Kind::data: {
            const auto& data = *value.asData();
            return Node(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        case Kind::string:
            QVT_TRY(checkText(*value.asString(), "a string"));
            return Node(plist_new_string(value.asString()->c_str()));
        // The node holds the integer's 64 bits as unsigned, so -1 is stored as 2^64-1; `fromNode`
        // casts such bits back to signed.
        case Kind::integer: return Node(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
        case Kind::real: return Node(plist_new_real(*value.asNumber()));
        case Kind::boolean: return Node(plist_new_bool(*value.asBool() ? 1 : 0));
        case Kind::date: return dateNode(*value.asDate());
        case Kind::array:
            if (depth >= PlistCodec::kMaxDepth) return tooDeep();
            return arrayNode(*value.asArray(), depth);
        case Kind::dictionary:
            if (depth >= PlistCodec::kMaxDepth) return tooDeep();
            return dictionaryNode(*value.asDictionary(), depth);
    }
    return unencodable("unknown kind");
}

// Decoding depth is bounded by PlistDepthGuard before libplist builds the tree.
Result<PlistValue> fromNode(plist_t node);

Result<PlistValue> arrayValue(plist_t node) {
    PlistValue::Array array;
    std::uint32_t size = plist_array_get_size(node);
    array.reserve(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        auto item = fromNode(plist_array_get_item(node, i));
        if (!item) return item.error();
        array.push_back(std::move(*item));
    }
    return PlistValue(std::move(array));
}

Result<PlistValue> dictionaryValue(plist_t node) {
    PlistValue::Dictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    // libplist allocates the iterator and leaves freeing it to the caller; the owner does so on
    // the error returns as well.
    std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
    while (true) {
        // The key is fetched apart from the value: libplist asserts when asked for the text of a
        // key node that a malformed file left as another type.
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, nullptr, &item);
        if (!item) break;
        plist_t keyNode = plist_dict_item_get_key(item);
        if (!keyNode || plist_get_node_type(keyNode) != PLIST_KEY)
            return invalid("dictionary key is not text");
        char* key = nullptr;
        plist_get_key_val(keyNode, &key);
        // The key is a copy that the caller must free, unlike the string and data pointers in
        // `fromNode`.
        std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
        if (!key) return invalid("dictionary entry without a key");
        auto value = fromNode(item);
        if (!value) return value.error();
        // When a key occurs twice, the later entry wins.
        dictionary.insert_or_assign(std::string(key), std::move(*value));
    }
    return PlistValue(std::move(dictionary));
}

Result<PlistValue> fromNode(plist_t node) {
    if (!node) return invalid("missing value");
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            return PlistValue(flag != 0);
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            return PlistValue(static_cast<std::int64_t>(bits));
        }
        case PLIST_REAL: {
            double real = 0;
            plist_get_real_val(node, &real);
            return PlistValue(real);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            // The pointer belongs to the node, so the text is copied before the tree is freed.
            // Taking the length from libplist avoids a scan for the end; a null pointer gives an
            // empty string.
            const char* text = plist_get_string_ptr(node, &length);
            return PlistValue(std::string(text ? text : "", text ? length : 0));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
            return PlistValue::data(bytes ? PlistValue::Data(begin, begin + length) : PlistValue::Data{});
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            return PlistValue(dateValue(seconds, micros));
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            // A UID of 5 becomes the dictionary {"CF$UID": 5}. `toNode` has no UID case, so
            // encoding that value writes an ordinary dictionary.
            return PlistValue::dictionary({{std::string(kUidKey), static_cast<std::int64_t>(uid)}});
        }
        case PLIST_ARRAY: return arrayValue(node);
        case PLIST_DICT: return dictionaryValue(node);
        default: return invalid("unexpected node type");
    }
}

}  // namespace

Result<PlistValue> PlistCodec::decode(std::string_view bytes) {
    // This limit also makes the cast to 32 bits below lossless.
    if (bytes.size() > kMaxBytes) return makeError("too_large", "Property list is larger than 64 MiB");
    if (bytes.empty()) return invalid("empty input");
    // Has to come before parsing: `fromNode` recurses without a depth count of its own.
    QVT_TRY(PlistDepthGuard::check(bytes, kMaxDepth));
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return invalid("not a binary or XML property list");
    // Every value is copied out of the tree, so it can be freed on return.
    Node owner(root);
    return fromNode(root);
}

Result<std::string> PlistCodec::encode(const PlistValue& value, PlistFormat format) {
    auto node = toNode(value, 0);
    if (!node) return node.error();
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::binary) {
        plist_to_bin(node->get(), &out, &length);
        if (!out) return unencodable("the binary writer failed");
        // The buffer is libplist's, so it is copied and then given back through the function that
        // matches its writer.
        std::string bytes(out, length);
        plist_to_bin_free(out);
        return bytes;
    }
    plist_to_xml(node->get(), &out, &length);
    if (!out) return unencodable("the XML writer failed");
    std::string text(out, length);
    plist_to_xml_free(out);
    return text;
}

Result<PlistValue> PlistCodec::readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Saved at once, since later library calls may overwrite `errno`. ENOTDIR means that a
        // part of the path is not a folder, which counts as not found.
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) return makeError("not_found", "No property list at " + path);
        return makeError("io_error", "Cannot open " + path + ": " + std::strerror(error));
    }
    std::string bytes;
    char buffer[64 * 1024];
    // The last, partial read fails but still delivers bytes, hence the `gcount` test: a 100 KiB
    // file comes as 64 KiB, then 36 KiB, and the next read gives 0 and ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Checked after each chunk, so an endless or huge file is given up at most one buffer past
        // the limit.
        if (bytes.size() > kMaxBytes) return makeError("too_large", path + " is larger than 64 MiB");
    }
    // Reaching the end also sets the fail bit, so only `bad` tells a real read error from a normal
    // finish.
    if (file.bad()) return makeError("io_error", "Cannot read " + path);
    return decode(bytes);
}

}  // namespace qvt
