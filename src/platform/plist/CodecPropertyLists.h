// CodecPropertyLists: the PropertyLists port on PlistCodec (libplist), shared by the host and the
// simulated Mac. Thread affinity: any thread.
#pragma once

#include "platform/PropertyLists.h"
#include "platform/plist/PlistCodec.h"

namespace qvt {

class CodecPropertyLists final : public PropertyLists {
public:
    Result<PlistValue> decode(std::string_view bytes) const override { return PlistCodec::decode(bytes); }
};

}  // namespace qvt
