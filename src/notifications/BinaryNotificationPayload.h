// BinaryNotificationPayload: the fields a notification item keeps, read straight from a binary
// property-list payload: the "req" texts or the keyed archive's, "app" and "date".
//
//   if (auto fields = BinaryNotificationPayload::read(bytes)) item.title = fields->text.title;
//
// Only the objects those fields come from are read, so a record costs no more than its texts.
// Nothing is returned when the bytes are not a binary list whose top is a dictionary, or when an
// object on the way is damaged or of a form this reader does not know; NotificationPayload then
// decodes the payload whole. Plain function; no thread affinity.
#pragma once

#include <optional>
#include <string_view>

#include "notifications/NotificationPayload.h"

namespace qvt {

class BinaryNotificationPayload {
public:
    static std::optional<PayloadFields> read(std::string_view bytes);
};

}  // namespace qvt
