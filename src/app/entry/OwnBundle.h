// OwnBundle: the bundle the running program lives in, as on the Mac
// (".../Quorvantile.app/Contents/MacOS/quorvantile" lives in ".../Quorvantile.app").
//
//   auto bundle = ownBundle(bundles);   // nothing when the program runs outside a bundle
//
// Thread affinity: any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/Bundle.h"

namespace qvt {

inline std::optional<BundleInfo> ownBundle(const Bundles& bundles) {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    auto macOS = executable.parent_path();
    auto contents = macOS.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    auto bundle = bundles.bundleAt(contents.parent_path().string());
    if (!bundle || !bundle->infoDictionary) return std::nullopt;
    return bundle;
}

}  // namespace qvt
