// FileCatalog: what the file manager tells of the user's files: the user's standard folders, a
// folder's contents with their resource values, uniform types and the icons the Finder shows.
//
//   for (const auto& folder : catalog.userFolders({UserFolder::documents, UserFolder::desktop}))
//       catalog.enumerate(folder, [&](const std::string& path, const Result<FileResourceValues>& values) {
//           if (!values) return EnumerationStep::next;              // unreadable: skip it
//           if (values->isDirectory && *values->name == "node_modules") return
//           EnumerationStep::skipDescendants;
//           ...
//       });
//   auto png = catalog.iconPNG(path, 32);                            // the file's icon, 32 x 32 pixels
//
// Enumeration is the platform's directory enumerator with the options that skip hidden files and
// the contents of packages (folders shown as one file, such as applications and document bundles):
// depth first, a folder before its contents. Uniform types are the platform's type identifiers
// ("public.plain-text", "com.apple.application-bundle"); conformance follows the type tree.
// Thread affinity: any thread; `iconPNG` may render, so keep it off the main queue when it can be slow.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt {

enum class UserFolder { documents, desktop, downloads };

// The categories of types the system tests a file's type against.
enum class TypeCategory { executable, directory, application, archive, diskImage, audio, movie, video };

struct FileResourceValues {
    bool isDirectory = false;
    bool isPackage = false;
    bool isRegularFile = false;
    std::optional<std::string> name;
    std::optional<double> contentModificationDate;  // seconds since 1970
    std::optional<std::string> contentType;         // a uniform type identifier
    std::optional<std::int64_t> fileSize;           // bytes
};

enum class EnumerationStep { next, skipDescendants, stop };

class FileCatalog {
public:
    virtual ~FileCatalog() = default;

    // The first location the file manager reports for each folder, in the order asked; a folder the
    // system doesn't report is left out (whether it exists is not checked).
    virtual std::vector<std::string> userFolders(const std::vector<UserFolder>& folders) const = 0;

    // Walks everything under `root` (not `root` itself), calling `visit` for each element with its
    // resource values or the error reading them ("unreadable"). Errors of the walk itself (a folder
    // that can't be listed) reach `visit` as "enumeration_error" with the path that failed, and the
    // walk goes on. Returns false when the root could not be enumerated at all.
    using Visitor =
        std::function<EnumerationStep(const std::string& path, const Result<FileResourceValues>& values)>;
    virtual bool enumerate(const std::string& root, const Visitor& visit) const = 0;

    // The type the identifier names, or nothing when the system doesn't know it.
    virtual std::optional<std::string> knownType(const std::string& identifier) const = 0;
    virtual bool conforms(const std::string& type, TypeCategory category) const = 0;

    // The file's icon drawn into a square of `pixelSize`, as PNG bytes. Failure: "icon_unavailable".
    virtual Result<std::vector<std::uint8_t>> iconPNG(const std::string& path, int pixelSize) const = 0;
};

}  // namespace qvt
