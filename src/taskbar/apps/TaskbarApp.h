// TaskbarApp: one application as the taskbar, the start menu and the search panel show it.
//
//   TaskbarApp app{"com.apple.Safari", "Safari", "/Applications/Safari.app", icons->iconBase64(path)};
//
// A plain value; two are equal when all four fields are.
#pragma once

#include <string>

namespace qvt {

struct TaskbarApp {
    std::string bundleIdentifier;
    std::string name;
    std::string path;        // the application bundle
    std::string iconBase64;  // a 32 x 32 PNG, or the icon cache's placeholder

    bool operator==(const TaskbarApp&) const = default;
};

}  // namespace qvt
