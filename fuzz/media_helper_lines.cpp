// Reads arbitrary bytes as the media helper's output, cut into chunks at an arbitrary place: every
// line the buffer yields must be the same whichever way the bytes arrived, and reading any line as
// an answer must not fail in any other way than by dropping it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/media/MediaHelperLineBuffer.h"
#include "services/media/MediaHelperProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t cut = data[0] % (bytes.size() + 1);
    qvt::MediaHelperLineBuffer whole, split;
    auto once = whole.append(bytes);
    auto first = split.append(bytes.substr(0, cut));
    auto second = split.append(bytes.substr(cut));
    first.insert(first.end(), second.begin(), second.end());
    if (first != once) std::abort();
    for (const auto& line : once) {
        auto reply = qvt::parseResponseLine(line);
        if (reply && reply->response.info && !reply->response.ok) std::abort();
    }
    return 0;
}
