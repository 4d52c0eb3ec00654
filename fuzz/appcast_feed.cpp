// Reads arbitrary bytes as an update feed: the version found, if any, is bounded, and comparing it
// with itself and with a fixed version never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/AppcastFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto version = qvt::AppcastFeed::latestVersion(body);
    if (version) {
        if (version->empty() || version->size() > qvt::AppcastFeed::kMaxVersionLength) std::abort();
        if (qvt::AppcastFeed::compareVersions(*version, *version) != 0) std::abort();
        (void)qvt::AppcastFeed::compareVersions(*version, "1.0.0");
    }
    (void)qvt::AppcastFeed::compareVersions(body, body.substr(size / 2));
    return 0;
}
