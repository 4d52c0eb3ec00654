// StartAppIndexBuilder: finds the installed applications for the start menu's index.
//
//   auto folders = startApplicationFolders(files);           // those that exist, in scan order
//   auto bundles = scanApplicationFolder(files, folders[0], kStartAppScanDepth);
//   auto items = buildStartAppIndex(files, bundleReader, ownIdentifier);   // sorted, one per identifier
//
// The user's own Applications folder comes first, so its copy of an application wins over a copy
// elsewhere. A scan lists application bundles in the folder and up to two folder levels below it;
// it never looks inside a bundle or another package and leaves hidden entries out. Folders that
// cannot be listed and bundles without an identifier are skipped without a word.
//
// Plain functions over the file-system and bundle ports; they read the disk, so call them off the
// main queue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Bundle.h"
#include "platform/FileSystem.h"
#include "taskbar/start/StartAppIndexItem.h"

namespace qvt {

inline constexpr int kStartAppScanDepth = 2;

// The application folders that exist, in the order they are scanned: ~/Applications,
// /Applications, /Applications/Utilities, /System/Applications, /System/Applications/Utilities,
// /System/Library/CoreServices.
std::vector<std::string> startApplicationFolders(const FileSystem& files);

// The paths of the application bundles (extension exactly "app") in the folder, at most
// `depthLimit` folder levels down, in the order found.
std::vector<std::string> scanApplicationFolder(const FileSystem& files, const std::string& folder,
                                               int depthLimit);

// The name the start menu shows for a bundle: CFBundleDisplayName, else CFBundleName, else the
// bundle's file name without its extension.
std::string startAppName(const BundleInfo& bundle);

// True when `a` sorts before `b` in the index: by name, localized and ignoring case, then by
// bundle identifier in code-point order.
bool startAppIndexOrder(const StartAppIndexItem& a, const StartAppIndexItem& b);

// Every installed application once, sorted, leaving out the one with `ownIdentifier`.
std::vector<StartAppIndexItem> buildStartAppIndex(const FileSystem& files, const Bundles& bundles,
                                                  std::string_view ownIdentifier);

}  // namespace qvt
