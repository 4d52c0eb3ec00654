/*
 * Answers the standard user folders as paths under the simulated home, in the order asked for, and
 * draws each icon as a plain square whose colour is derived from the file's type.
 */
#include "platform/sim/SimFileCatalog.h"

#include <functional>

#include "platform/sim/SimImages.h"

namespace qvt::sim {

std::vector<std::string> SimFileCatalog::userFolders(const std::vector<UserFolder>& folders) const {
    std::vector<std::string> paths;
    for (auto folder : folders) {
        switch (folder) {
            case UserFolder::documents: paths.push_back(files_.homeDirectory() + "/Documents"); break;
            case UserFolder::desktop: paths.push_back(files_.homeDirectory() + "/Desktop"); break;
            case UserFolder::downloads: paths.push_back(files_.homeDirectory() + "/Downloads"); break;
        }
    }
    return paths;
}

Result<std::vector<std::uint8_t>> SimFileCatalog::iconPNG(const std::string& path, int pixelSize) const {
    if (failIcons_ || pixelSize <= 0) return makeError("icon_unavailable", "No icon for " + path);
    // Counts only requests that pass the check above, so forced failures and sizes of zero or less
    // leave the count alone.
    ++iconRenders_;
    // One colour per kind of file, as the Finder shows one picture per type.
    auto type = typeForFile(path, false, false).value_or("public.data");
    auto hash = std::hash<std::string>{}(type);
    // The three lowest bytes of the hash fill the first three channels: 0xA1B2C3 gives 0xC3, 0xB2,
    // 0xA1, then 255.
    SimBitmap::Pixel colour{static_cast<std::uint8_t>(hash), static_cast<std::uint8_t>(hash >> 8),
                            static_cast<std::uint8_t>(hash >> 16), 255};
    return SimImages::solidPNG(pixelSize, colour);
}

}  // namespace qvt::sim
