// DiskFileSystem: the file system as this machine's disk has it, read plainly: no privacy refusals
// and no simulated root. The shell reads the application's own bundle (the web application's
// files) through it, the simulated Mac reads its disk's files through it once it has checked the
// path, and tests serve pages from fixture folders with it.
//
//   DiskFileSystem disk;
//   if (auto file = disk.resolvedPath(root + "/index.html"); file && file->isRegularFile) ...
//   auto bytes = disk.readFile(file->path);
//
// A folder never counts as a package here, and a name that starts with "." is hidden.
// Thread affinity: any thread; it keeps no state.
#pragma once

#include "platform/FileSystem.h"

namespace qvt {

class DiskFileSystem : public FileSystem {
public:
    // $HOME, else the user database's home folder.
    std::string homeDirectory() const override;
    bool fileExists(const std::string& path) const override;
    bool isReadableFile(const std::string& path) const override;
    // Read in one piece into a buffer of the file's size.
    Result<std::vector<std::uint8_t>> readFile(const std::string& path) const override;
    std::optional<std::int64_t> modificationTime(const std::string& path) const override;
    Result<std::optional<FileFacts>> fileFacts(const std::string& path) const override;
    std::optional<ResolvedPath> resolvedPath(const std::string& path) const override;
    Result<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& path,
                                                            HiddenFiles hidden) const override;
};

}  // namespace qvt
