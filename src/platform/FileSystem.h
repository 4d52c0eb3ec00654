// FileSystem: the file system as the system reads it.
//
//   if (files.isReadableFile(files.homeDirectory() + "/Library/Group Containers/.../db2/db")) ...
//   auto bytes = files.readFile(path);
//   if (!bytes) log.error(bytes.error().message);
//
// A port rather than direct calls so that tests can refuse access to a path even though they run
// as root, and so that privacy-protected locations behave as they do on the Mac (readable only
// with Full Disk Access). Paths are absolute POSIX paths.
// Thread affinity: any thread; adapters serialise what they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace qvt {

// One entry of a folder listing, with the resource values the platform reports for it.
struct DirectoryEntry {
    std::string path;  // the folder's path joined with the entry's name
    bool isDirectory = false;
    // A folder the platform presents as one file (an application bundle, a framework, ...).
    bool isPackage = false;
    bool isHidden = false;

    bool operator==(const DirectoryEntry&) const = default;
};

enum class HiddenFiles { include, skip };

// What a path leads to once every symbolic link in it is followed.
struct ResolvedPath {
    std::string path;  // absolute, with no ".", ".." or link left in it
    bool isRegularFile = false;

    bool operator==(const ResolvedPath&) const = default;
};

// What the file system says of a file read by name: which file it is and how it stands.
struct FileFacts {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds, only for comparing with another of these readings

    bool operator==(const FileFacts&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The user's home folder, without a trailing slash.
    virtual std::string homeDirectory() const = 0;

    // True when something (a file or a folder) exists at the path.
    virtual bool fileExists(const std::string& path) const = 0;

    // True when a file exists at the path and this process may read it (the platform's
    // isReadableFileAtPath: a privacy refusal makes it false even though the file is there).
    virtual bool isReadableFile(const std::string& path) const = 0;

    // The whole contents of the file. Failure codes: "not_found", "permission_denied", "io_error".
    virtual Result<std::vector<std::uint8_t>> readFile(const std::string& path) const = 0;

    // The folder this file system's "/" lies at: empty on a Mac; in the simulated Mac the folder
    // that holds its whole disk, so that "/System" there is this folder's "System".
    virtual std::string startupDiskRoot() const { return {}; }
    // When the file or folder at the path was last modified (nanoseconds of the file system's
    // clock, only for comparing with another reading), or nothing when nothing is there.
    virtual std::optional<std::int64_t> modificationTime(const std::string& path) const = 0;
    // The facts of the file or folder at the path, taken by name without opening it (closing a
    // second descriptor of a file would drop the locks a database library holds on it in this
    // process), or nothing when nothing is there. Failure code: "io_error" (something is there but
    // cannot be examined).
    virtual Result<std::optional<FileFacts>> fileFacts(const std::string& path) const = 0;
    // What the path leads to, links followed, or nothing when nothing is there (a link that leads
    // nowhere included) or it cannot be examined.
    virtual std::optional<ResolvedPath> resolvedPath(const std::string& path) const = 0;
    // The folder's immediate contents, in the order the file system lists them. Failure codes:
    // "not_found", "permission_denied", "io_error" (also for a path that is no folder).
    virtual Result<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& path,
                                                                    HiddenFiles hidden) const = 0;

    // Where one of the Mac's fixed locations ("/Applications", "/System/Library/CoreServices") lies
    // on this file system; the path itself on a Mac.
    std::string systemLocation(std::string_view macPath) const { return startupDiskRoot() + std::string(macPath); }
};

}  // namespace qvt
