// AppcastFeed: what the host's minimal update check reads from an appcast, the newest version it
// names, and how two version strings order.
//
//   std::optional<std::string> latest = AppcastFeed::latestVersion(body);
//   bool isNewer = latest && AppcastFeed::compareVersions(*latest, "1.4.0") > 0;
//
// The feed comes from the network, so the reader is one linear pass with bounded results: a version
// longer than kMaxVersionLength is no version, and a number too large for a long counts as the
// largest one. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

class AppcastFeed {
public:
    static constexpr std::size_t kMaxVersionLength = 64;

    // sparkle:shortVersionString, else sparkle:version, as an attribute (name="value") or an
    // element (<name>value</name>); the first well-formed occurrence of each counts.
    static std::optional<std::string> latestVersion(std::string_view body);

    // Negative, zero or positive as `a` is older than, the same as or newer than `b`; numbers are
    // compared part by part ("1.9" < "1.10", "1.0" == "1.0.0").
    static int compareVersions(std::string_view a, std::string_view b);
};

}  // namespace qvt
