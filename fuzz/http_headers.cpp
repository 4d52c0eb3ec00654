// Reads arbitrary bytes as the header lines of HTTP responses, cut into lines at each line feed as
// libcurl hands them over: the reader keeps only named headers of the last response, within its
// bounds, and stops taking lines once it has refused one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/HTTPHeaderReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qvt::host::HTTPHeaderReader;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HTTPHeaderReader reader;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const auto line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
        bytes.remove_prefix(line.size());
        if (!reader.addLine(line)) break;
    }
    std::size_t total = 0;
    for (const auto& header : reader.headers()) {
        if (header.name.empty()) std::abort();
        total += header.name.size() + header.value.size();
    }
    if (reader.headers().size() > HTTPHeaderReader::kMaxHeaders || total > HTTPHeaderReader::kMaxHeaderBytes)
        std::abort();
    return 0;
}
