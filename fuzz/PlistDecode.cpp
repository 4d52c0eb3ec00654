// Property-list bytes from files on disk (preference domains, Info.plist of any bundle) are
// untrusted: decoding must refuse bad input without crashing, and whatever decodes must encode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/plist/PlistCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = qvt::PlistCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded) {
        (void)qvt::PlistCodec::encode(*decoded, qvt::PlistFormat::binary);
        (void)qvt::PlistCodec::encode(*decoded, qvt::PlistFormat::xml);
    }
    return 0;
}
