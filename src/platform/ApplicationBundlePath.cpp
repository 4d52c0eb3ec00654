/*
 * Decides by text alone, without touching the disk, whether a path names an application bundle;
 * the path functions first cut out the last component and then apply the same name test.
 */
#include "platform/ApplicationBundlePath.h"

#include <algorithm>
#include <cctype>

namespace qvt {

namespace {

constexpr std::string_view kExtension = ".app";

// Stops at one character, so "/" survives the trimming and then yields an empty component.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isApplicationBundleName(std::string_view name) {
    // Also keeps the subtraction below from wrapping around on short names.
    if (name.size() <= kExtension.size()) return false;
    std::string_view ending = name.substr(name.size() - kExtension.size());
    return std::equal(ending.begin(), ending.end(), kExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool hasApplicationExtension(std::string_view path) {
    return isApplicationBundleName(lastComponent(path));
}

std::string applicationBundleStem(std::string_view path) {
    std::string_view name = lastComponent(path);
    if (isApplicationBundleName(name)) name.remove_suffix(kExtension.size());
    return std::string(name);
}

}  // namespace qvt
