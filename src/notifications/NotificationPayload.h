// NotificationPayload: a Notification Center record's property-list payload: its title and body,
// its application and its date.
//
//   auto payload = NotificationPayload::decode(propertyLists, bytes, logger);
//   auto text = NotificationPayload::payloadText(*payload);   // "req" form or keyed archive
//   auto fields = NotificationPayload::read(propertyLists, bytes, logger);   // just what is kept
//   double when = NotificationPayload::recordTimestamp(seconds, payload->find("date"), now);
//
// Two forms carry the texts: a "req" dictionary ("titl", "subt", "body", ...) and an
// NSKeyedArchiver archive ("$objects", "$top", references {"CF$UID": n}). Archives come from any
// application that posts a notification, so resolution is bounded: cycles end in null and an
// archive that would expand past kMaxResolvedValues values counts as unresolvable.
// Plain functions; no thread affinity.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/PlistValue.h"
#include "platform/PropertyLists.h"

namespace qvt {

struct PayloadText {
    std::optional<std::string> title;
    std::optional<std::string> body;

    bool operator==(const PayloadText&) const = default;
};

// What a notification item keeps of its payload.
struct PayloadFields {
    PayloadText text;
    std::optional<std::string> app;  // a non-empty "app"
    std::optional<PlistValue> date;  // "date" when it is a number

    bool operator==(const PayloadFields&) const = default;
};

class NotificationPayload {
public:
    static constexpr std::size_t kMaxResolvedValues = 100'000;
    static constexpr double kSecondsFrom1970To2001 = 978'307'200;

    // The payload as a dictionary; nothing when it is not a property list (logged) or not a
    // dictionary (silent).
    static std::optional<PlistValue::Dictionary> decode(const PropertyLists& lists, std::string_view bytes,
                                                        const Logger& logger);

    static PayloadText payloadText(const PlistValue::Dictionary& payload);

    // The fields a notification item keeps; nothing when the payload is not a property list
    // (logged) or not a dictionary (silent). A binary list is read straight from its bytes,
    // where only the objects these fields come from are looked at; when that read finds a
    // damaged object or a form it does not know, the payload is decoded whole as `decode` does.
    static std::optional<PayloadFields> read(const PropertyLists& lists, std::string_view bytes,
                                             const Logger& logger);
    static PayloadFields fieldsOf(const PlistValue::Dictionary& payload);

    // The keyed archive's "$top" with every reference resolved, or nothing when the payload is not
    // an archive (or expands beyond the bound).
    static std::optional<PlistValue::Dictionary> resolveKeyedArchive(const PlistValue::Dictionary& payload);

    // When a record was delivered, in seconds since 1970. The record's own dates are seconds since
    // 2001 (their schema type); the payload's "date" is read by its magnitude. `nullopt` when
    // neither gives a date.
    static std::optional<double> recordTimestamp(double recordSeconds, const PlistValue* payloadDate);

    // A payload "date" number to seconds since 1970: nanoseconds, milliseconds or seconds since
    // 1970, or seconds since 2001, told apart by magnitude.
    static double convertPayloadDate(double value);
};

}  // namespace qvt
