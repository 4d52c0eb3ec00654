/*
 * Walks the application folders on disk and turns the bundles found there into one sorted list.
 * Folders are visited in a fixed order, each scan yields bundle paths, and each path is read for
 * its identifier and name. The first bundle with a given identifier is kept, so folder order
 * decides which copy is listed; sorting comes last and does not affect that choice.
 */
#include "taskbar/start/StartAppIndexBuilder.h"

#include "platform/ApplicationBundlePath.h"
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "foundation/encoding/UnicodeText.h"

namespace qvt {

namespace {

std::string_view lastComponent(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> startApplicationFolders(const FileSystem& files) {
    std::vector<std::string> candidates{files.homeDirectory() + "/Applications"};
    for (const char* location : {"/Applications", "/Applications/Utilities", "/System/Applications",
                                 "/System/Applications/Utilities", "/System/Library/CoreServices"})
        candidates.push_back(files.systemLocation(location));
    std::erase_if(candidates, [&](const std::string& folder) { return !files.fileExists(folder); });
    return candidates;
}

std::vector<std::string> scanApplicationFolder(const FileSystem& files, const std::string& folder,
                                               int depthLimit) {
    // Each stack entry pairs a folder with its depth below the start. The folder pushed last is
    // listed first, so subfolders come out in reverse of their listing order.
    std::vector<std::pair<std::string, int>> stack{{folder, 0}};
    std::vector<std::string> found;
    while (!stack.empty()) {
        auto [current, depth] = std::move(stack.back());
        stack.pop_back();
        if (depth > depthLimit) continue;
        auto entries = files.contentsOfDirectory(current, HiddenFiles::skip);
        if (!entries) continue;
        for (const auto& entry : *entries) {
            // Testing the extension before the directory flag records a bundle as a result instead
            // of descending into it.
            if (hasApplicationExtension(entry.path)) {
                found.push_back(entry.path);
            } else if (depth < depthLimit && entry.isDirectory && !entry.isPackage) {
                // With a limit of 2, folders at depth 0 and 1 push their subfolders, while one at
                // depth 2 only contributes its bundles.
                stack.emplace_back(entry.path, depth + 1);
            }
        }
    }
    return found;
}

std::string startAppName(const BundleInfo& bundle) {
    if (auto shown = bundle.infoString("CFBundleDisplayName")) return *shown;
    if (auto name = bundle.infoString("CFBundleName")) return *name;
    auto file = lastComponent(bundle.path);
    auto dot = file.find_last_of('.');
    // Only the last extension goes: "Foo.bar.app" gives "Foo.bar", while a name whose only dot
    // comes first stays whole.
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

bool startAppIndexOrder(const StartAppIndexItem& a, const StartAppIndexItem& b) {
    int byName = localizedCaseInsensitiveCompare(a.name, b.name);
    if (byName != 0) return byName < 0;
    return a.bundleIdentifier < b.bundleIdentifier;
}

std::vector<StartAppIndexItem> buildStartAppIndex(const FileSystem& files, const Bundles& bundles,
                                                  std::string_view ownIdentifier) {
    std::vector<StartAppIndexItem> items;
    std::unordered_set<std::string> taken;
    for (const auto& folder : startApplicationFolders(files)) {
        for (const auto& path : scanApplicationFolder(files, folder, kStartAppScanDepth)) {
            auto bundle = bundles.bundleAt(path);
            if (!bundle || !bundle->identifier || bundle->identifier->empty()) continue;
            if (*bundle->identifier == ownIdentifier) continue;
            // Also drops bundles met twice, as /Applications/Utilities is both a folder of its own
            // and within reach of the /Applications scan.
            if (!taken.insert(*bundle->identifier).second) continue;
            items.push_back({*bundle->identifier, startAppName(*bundle), path});
        }
    }
    std::sort(items.begin(), items.end(), startAppIndexOrder);
    return items;
}

}  // namespace qvt
