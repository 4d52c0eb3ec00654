// ApplicationBundlePath: what counts as an application bundle by its path, the one rule for every
// part of the shell (the Dock's tiles, pins, icons, the start menu, activation, the simulated Mac).
//
//   hasApplicationExtension("/Applications/Safari.app")      // true
//   hasApplicationExtension("/Applications/OLD TOOL.APP/")   // true: any letter case, slash ignored
//   hasApplicationExtension("/Applications/.app")            // false: a hidden file, not a bundle
//
// The Mac's file system ignores letter case, so "Tool.APP" is as much an application as "Tool.app".
// Plain functions; no thread affinity.
#pragma once

#include <string>
#include <string_view>

namespace qvt {

// True when the file name (one path component) is longer than ".app" and ends in ".app", in any
// letter case.
bool isApplicationBundleName(std::string_view name);

// True when the last component of the path, trailing slashes ignored, is an application bundle's
// name.
bool hasApplicationExtension(std::string_view path);

// The last component of an application bundle's path without its ".app" ("Visual Studio Code" of
// ".../Visual Studio Code.APP"); the component unchanged when it is no bundle's name.
std::string applicationBundleStem(std::string_view path);

}  // namespace qvt
