// SimFileCatalog: the simulated Mac's file manager over its disk: the user's folders under the
// simulated home, the walk and types of a real disk, and file icons drawn as small solid pictures.
//
//   mac.files.writeFile(mac.files.homeDirectory() + "/Documents/Report.pdf", "%PDF");
//   mac.fileCatalog.failIcons(true);                       // every icon fails to render
//
// Reads refused by SimFileSystem (denied paths, protected locations) are refused here too.
// Thread affinity: any thread.
#pragma once

#include <atomic>

#include "platform/DiskFileCatalog.h"
#include "platform/sim/SimFileSystem.h"

namespace qvt::sim {

class SimFileCatalog final : public DiskFileCatalog {
public:
    explicit SimFileCatalog(const SimFileSystem& files) : files_(files) {}

    std::vector<std::string> userFolders(const std::vector<UserFolder>& folders) const override;
    Result<std::vector<std::uint8_t>> iconPNG(const std::string& path, int pixelSize) const override;

    // ---- test controls ----
    void failIcons(bool fail) { failIcons_ = fail; }
    int iconRenderCount() const { return iconRenders_; }

protected:
    bool mayRead(const std::string& path) const override { return files_.mayRead(path); }

private:
    const SimFileSystem& files_;
    std::atomic<bool> failIcons_ = false;
    mutable std::atomic<int> iconRenders_ = 0;
};

}  // namespace qvt::sim
