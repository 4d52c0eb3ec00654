// StartAppIndexItem: one installed application in the start menu's index.
//
//   StartAppIndexItem item{"com.apple.Safari", "Safari", "/Applications/Safari.app"};
//
// `url` is the bundle's file URL, kept as its path. Equal and hashed over all three fields.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qvt {

struct StartAppIndexItem {
    std::string bundleIdentifier;
    std::string name;  // the name the start menu shows
    std::string url;   // the application bundle's path

    bool operator==(const StartAppIndexItem&) const = default;
};

}  // namespace qvt

template <>
struct std::hash<qvt::StartAppIndexItem> {
    std::size_t operator()(const qvt::StartAppIndexItem& item) const noexcept {
        std::hash<std::string> text;
        std::size_t seed = text(item.bundleIdentifier);
        seed ^= text(item.name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        seed ^= text(item.url) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
