// BundleFolder: how a bundle folder is laid out, shared by the host's bundles and the simulated
// Mac's ("Name.app/Contents/Info.plist", "Name.app/Contents/Resources/...").
//
//   auto info = BundleFolder::describe("/Applications/Safari.app", PlistCodec::decode(bytes));
//   auto icon = BundleFolder::findResource(info.resourcePath, "AppIcon.icns");
//
// Thread affinity: any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/Bundle.h"
#include "platform/Result.h"

namespace qvt::BundleFolder {

// The bundle at `path`, given what its Info.plist decoded to: a list that is not a dictionary, or
// could not be read, leaves the bundle without an info dictionary and identifier.
BundleInfo describe(const std::string& path, Result<PlistValue> infoPlist);

// The resource with exactly this file name in the resource folder, then in its localisation
// folders (Base and English first, the rest in name order), as the platform looks it up. A name
// holding "/" or naming "." or ".." finds nothing, so a lookup never leaves the resource folders.
std::optional<std::string> findResource(const std::string& resourcePath, const std::string& fileName);

}  // namespace qvt::BundleFolder
