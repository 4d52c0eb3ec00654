// DiskFileCatalog: the part of a FileCatalog that both the host and the simulated Mac answer from a
// real disk: the walk (hidden files and package contents skipped, as the Finder's enumerator does),
// the resource values, and the uniform types, known by file extension as the Mac's type table does
// for files without other metadata.
//
//   class HostFileCatalog final : public DiskFileCatalog { ... userFolders, iconPNG ... };
//
// Thread affinity: any thread.
#pragma once

#include "platform/FileCatalog.h"

namespace qvt {

class DiskFileCatalog : public FileCatalog {
public:
    bool enumerate(const std::string& root, const Visitor& visit) const override;
    std::optional<std::string> knownType(const std::string& identifier) const override;
    bool conforms(const std::string& type, TypeCategory category) const override;

    // The type the Mac gives a file of this name ("public.folder" for a plain folder), if any.
    static std::optional<std::string> typeForFile(const std::string& name, bool isDirectory,
                                                  bool isExecutable);
    // Folders shown as one file: applications, bundles and document packages.
    static bool isPackageName(const std::string& name);

protected:
    // A test may refuse to read some paths; the host reads everything it can.
    virtual bool mayRead(const std::string& path) const;
};

}  // namespace qvt
