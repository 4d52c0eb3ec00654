// HostFileCatalog: the user's files on this machine: the XDG user folders (Documents, Desktop,
// Downloads), the disk walk and types shared with the simulated Mac, and file icons from the icon
// theme (the generic icon of the file's content type, as GIO guesses it from the name).
// Thread affinity: any thread (GIO's content-type functions are thread-safe; icons are read from
// files, not through the GTK icon theme, which belongs to the main thread).
#pragma once

#include "platform/DiskFileCatalog.h"
#include "platform/Images.h"

namespace qvt::host {

class HostFileCatalog final : public DiskFileCatalog {
public:
    explicit HostFileCatalog(Images& images, std::string iconThemeFolder = "/usr/share/icons/Adwaita")
        : images_(images), iconThemeFolder_(std::move(iconThemeFolder)) {}

    std::vector<std::string> userFolders(const std::vector<UserFolder>& folders) const override;
    Result<std::vector<std::uint8_t>> iconPNG(const std::string& path, int pixelSize) const override;

private:
    std::optional<std::string> iconFileFor(const std::string& path) const;

    Images& images_;
    std::string iconThemeFolder_;
};

}  // namespace qvt::host
