// PropertyLists: property-list bytes as the platform's NSPropertyListSerialization reads them.
//
//   auto payload = propertyLists.decode(recordBytes);
//   if (!payload) log.debug(payload.error().message);
//   else if (auto* dict = payload->asDictionary()) ...
//
// Binary ("bplist00") and XML lists are accepted. Keyed-archive references (UID objects) read as
// the one-entry dictionary {"CF$UID": n}, as the platform's XML writes them. The bytes are
// untrusted: malformed, oversized or absurdly nested input is refused with an error, never a crash.
// Thread affinity: any thread; every call is independent.
#pragma once

#include <string_view>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

class PropertyLists {
public:
    virtual ~PropertyLists() = default;

    // The decoded value. Errors: "invalid_plist", "too_deep", "too_large".
    virtual Result<PlistValue> decode(std::string_view bytes) const = 0;
};

}  // namespace qvt
