/*
 * Extracts a title, body, application and date from a notification's property-list bytes, and
 * turns date numbers into seconds since 1970. Reading tries the direct binary route first and
 * otherwise decodes the whole list and picks the fields from its dictionary. Texts come from a
 * "req" dictionary when there is one, else from a keyed archive walked through a pointer-based
 * adapter. Separately, an archive can be expanded into plain values by a recursive resolver that
 * keeps one table and one budget per call.
 */
#include "notifications/NotificationPayload.h"

#include <array>
#include <cmath>
#include <map>

#include "foundation/encoding/BinaryPlistReader.h"
#include "notifications/BinaryNotificationPayload.h"
#include "notifications/KeyedArchiveTexts.h"

namespace qvt {

namespace {

constexpr int kMaxResolveDepth = 512;

const std::string* textAt(const PlistValue::Dictionary& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : it->second.asString();
}

// Tries the keys in order. A key that is absent or holds something other than a string passes on
// to the next, while an empty string counts as found.
template <std::size_t N>
std::optional<std::string> firstText(const PlistValue::Dictionary& dict,
                                     const std::array<const char*, N>& keys) {
    for (const char* key : keys)
        if (auto* text = textAt(dict, key)) return *text;
    return std::nullopt;
}

// The archive's null (NSNull): a value that holds no text and no members.
PlistValue archiveNull() {
    return PlistValue::data({});
}

std::optional<std::int64_t> referenceIndex(const PlistValue& value) {
    auto* dict = value.asDictionary();
    if (!dict || dict->size() != 1 || dict->begin()->first != "CF$UID") return std::nullopt;
    const PlistValue& uid = dict->begin()->second;
    if (auto integer = uid.asInteger()) return *integer;
    // A fraction is truncated, so 3.7 refers to object 3. The 9e18 limit keeps the cast inside the
    // 64-bit range, which ends near 9.22e18; casting a larger double, an infinity or a NaN would
    // be undefined.
    if (auto number = uid.asNumber(); number && std::isfinite(*number) && std::fabs(*number) < 9e18)
        return static_cast<std::int64_t>(*number);
    return std::nullopt;
}

// Resolves references against "$objects" with one shared table, as the platform's unarchiver does;
// the budget and depth bound what a hostile archive can make it build.
class ArchiveResolver {
public:
    explicit ArchiveResolver(const PlistValue::Array& objects) : objects_(objects) {}

    // Rebuilds a value depth first and charges each visited value to the shared budget, references
    // included: {"CF$UID": 1} pointing at a new string costs one for the reference and one for the
    // string. A failure at any level abandons the whole result instead of leaving out a member.
    std::optional<PlistValue> resolve(const PlistValue& value, int depth) {
        if (++made_ > NotificationPayload::kMaxResolvedValues || depth > kMaxResolveDepth)
            return std::nullopt;
        if (auto index = referenceIndex(value)) return resolveReference(*index, depth);
        if (auto* dict = value.asDictionary()) {
            PlistValue::Dictionary resolved;
            for (const auto& [key, member] : *dict) {
                auto memberValue = resolve(member, depth + 1);
                if (!memberValue) return std::nullopt;
                resolved.emplace(key, std::move(*memberValue));
            }
            return PlistValue(std::move(resolved));
        }
        if (auto* array = value.asArray()) {
            PlistValue::Array resolved;
            resolved.reserve(array->size());
            for (const auto& element : *array) {
                auto elementValue = resolve(element, depth + 1);
                if (!elementValue) return std::nullopt;
                resolved.push_back(std::move(*elementValue));
            }
            return PlistValue(std::move(resolved));
        }
        return value;
    }

private:
    struct Resolved {
        PlistValue value;
        std::size_t size = 1;  // the values it is made of, counted against the budget on every use
    };

    std::optional<PlistValue> resolveReference(std::int64_t index, int depth) {
        // A reused object is charged its full size again because it is repeated in the result. An
        // object of 1,000 values referred to 200 times passes the limit of 100,000 even though it
        // is resolved only once.
        if (auto it = table_.find(index); it != table_.end()) {
            made_ += it->second.size;
            if (made_ > NotificationPayload::kMaxResolvedValues) return std::nullopt;
            return it->second.value;
        }
        // Null stands in while the object resolves, so a reference back to it ends there.
        table_[index] = Resolved{archiveNull()};
        // An index outside "$objects" becomes null and stays so in the table, so a bad reference
        // does not fail the archive.
        if (index < 0 || static_cast<std::uint64_t>(index) >= objects_.size()) return archiveNull();
        std::size_t before = made_;
        auto resolved = resolve(objects_[static_cast<std::size_t>(index)], depth + 1);
        if (!resolved) return std::nullopt;
        table_[index] = Resolved{*resolved, made_ - before};
        return resolved;
    }

    const PlistValue::Array& objects_;
    std::map<std::int64_t, Resolved> table_;
    std::size_t made_ = 0;
};

// The keyed-archive reading of decoded values.
class PlistValueArchive {
public:
    using Value = const PlistValue*;

    std::optional<std::int64_t> referenceIndex(Value value) const { return qvt::referenceIndex(*value); }
    bool isString(Value value) const { return value->asString() != nullptr; }
    std::string text(Value value) const { return *value->asString(); }

    // False means that the value is not a dictionary; a visitor that stops the walk early still
    // gives true.
    template <class Visit>
    bool forEachMember(Value value, Visit visit) const {
        auto* dict = value->asDictionary();
        if (!dict) return false;
        for (const auto& [key, member] : *dict)
            if (!visit(key, &member)) break;
        return true;
    }
    template <class Visit>
    bool forEachElement(Value value, Visit visit) const {
        auto* array = value->asArray();
        if (!array) return false;
        for (const auto& element : *array)
            if (!visit(&element)) break;
        return true;
    }
};

}  // namespace

std::optional<PlistValue::Dictionary> NotificationPayload::decode(const PropertyLists& lists,
                                                                  std::string_view bytes,
                                                                  const Logger& logger) {
    auto decoded = lists.decode(bytes);
    if (!decoded) {
        logger.debug("Notification payload decode failed: " + decoded.error().message);
        return std::nullopt;
    }
    // The dictionary belongs to the local result, so it can be moved out rather than copied.
    if (auto* dict = decoded->asDictionary()) return std::move(*dict);
    return std::nullopt;
}

PayloadText NotificationPayload::payloadText(const PlistValue::Dictionary& payload) {
    auto req = payload.find("req");
    // A "req" dictionary settles the form: even when it yields no texts, the archive is not
    // consulted.
    if (req != payload.end() && req->second.asDictionary()) {
        const auto& fields = *req->second.asDictionary();
        auto title = firstText(fields, std::array{"titl", "title"});
        auto subtitle = firstText(fields, std::array{"subt", "subtitle"});
        auto body = firstText(fields, std::array{"body", "msg", "message"});
        PayloadText text;
        // A missing title falls back to the subtitle, then to the body, and a missing body to the
        // subtitle. With only "body": "Hi" both texts become "Hi"; with only a subtitle both take
        // it.
        text.title = title ? title : subtitle ? subtitle : body;
        text.body = body ? body : subtitle;
        return text;
    }
    auto objects = payload.find("$objects");
    auto top = payload.find("$top");
    if (objects == payload.end() || top == payload.end() || !objects->second.asArray() ||
        !top->second.asDictionary()) {
        return {};
    }
    std::vector<const PlistValue*> objectValues;
    objectValues.reserve(objects->second.asArray()->size());
    // Iterating by reference matters: the pointers lead into the payload itself, and position n
    // must stay object n for references to land correctly.
    for (const auto& object : *objects->second.asArray()) objectValues.push_back(&object);
    PlistValueArchive archive;
    KeyedArchiveTexts texts(archive, std::move(objectValues));
    if (!texts.visitTop(&top->second)) return {};
    return texts.payloadText();
}

std::optional<PayloadFields> NotificationPayload::read(const PropertyLists& lists, std::string_view bytes,
                                                       const Logger& logger) {
    if (BinaryPlistReader::isBinary(bytes)) {
        if (auto fields = BinaryNotificationPayload::read(bytes)) return fields;
    }
    auto payload = decode(lists, bytes, logger);
    if (!payload) return std::nullopt;
    return fieldsOf(*payload);
}

PayloadFields NotificationPayload::fieldsOf(const PlistValue::Dictionary& payload) {
    PayloadFields fields;
    fields.text = payloadText(payload);
    if (auto it = payload.find("app");
        it != payload.end() && it->second.asString() && !it->second.asString()->empty()) {
        fields.app = *it->second.asString();
    }
    if (auto it = payload.find("date"); it != payload.end() && it->second.asNumber())
        fields.date = it->second;
    return fields;
}

std::optional<PlistValue::Dictionary> NotificationPayload::resolveKeyedArchive(
    const PlistValue::Dictionary& payload) {
    auto objects = payload.find("$objects");
    auto top = payload.find("$top");
    if (objects == payload.end() || top == payload.end() || !objects->second.asArray() ||
        !top->second.asDictionary()) {
        return std::nullopt;
    }
    // One resolver serves every "$top" entry, so the entries share resolved objects and draw on a
    // single budget.
    ArchiveResolver resolver(*objects->second.asArray());
    PlistValue::Dictionary result;
    for (const auto& [key, value] : *top->second.asDictionary()) {
        auto resolved = resolver.resolve(value, 0);
        if (!resolved) return std::nullopt;
        result.emplace(key, std::move(*resolved));
    }
    return result;
}

std::optional<double> NotificationPayload::recordTimestamp(double recordSeconds,
                                                           const PlistValue* payloadDate) {
    // Zero, negative and non-finite numbers count as no date. A record value of 730,000,000 gives
    // 1,708,307,200.
    if (recordSeconds > 0 && std::isfinite(recordSeconds)) return kSecondsFrom1970To2001 + recordSeconds;
    if (payloadDate) {
        auto number = payloadDate->asNumber();
        if (number && *number > 0 && std::isfinite(*number)) return convertPayloadDate(*number);
    }
    return std::nullopt;
}

double NotificationPayload::convertPayloadDate(double value) {
    // The limits must be tested from the largest down. 1.7e18, 1.7e15 and 1.7e12 are scaled from
    // nanoseconds, microseconds and milliseconds to 1.7e9, and 1.7e9 itself is returned unchanged.
    // Values up to and including 1e9 count from 2001, so 7.3e8 becomes 1,708,307,200.
    if (value >= 1e17) return value / 1e9;
    if (value >= 1e14) return value / 1e6;
    if (value >= 1e11) return value / 1e3;
    if (value > 1e9) return value;
    return kSecondsFrom1970To2001 + value;
}

}  // namespace qvt
