#include "platform/sim/SimPlist.h"

#include <string_view>

#include "platform/plist/PlistCodec.h"

namespace qvt::sim {

// The simulated disk's property lists go through the same codec as the host's files, so a
// fixture that reads here reads the same way on the host.
Result<PlistValue> parsePlist(const std::vector<std::uint8_t>& bytes) {
    auto decoded =
        PlistCodec::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!decoded) return makeError("invalid_plist", decoded.error().message);
    return decoded;
}

Result<std::vector<std::uint8_t>> encodePlistXML(const PlistValue& value) {
    auto text = PlistCodec::encode(value, PlistFormat::xml);
    if (!text) return makeError("encode_failed", text.error().message);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace qvt::sim
