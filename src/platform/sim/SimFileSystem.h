// SimFileSystem: the simulated Mac's disk, real files under a temporary folder of its own.
//
//   auto home = mac.files.homeDirectory();                     // <root>/Users/user
//   mac.files.writeFile(home + "/Documents/a.txt", "hello");
//   mac.files.denyReading(home + "/Documents");                // even though tests run as root
//
// Paths are ordinary absolute paths inside `root()`, so libraries that open files themselves see
// the same disk. The folder is made on first use and removed with the SimFileSystem. As on the
// Mac, the protected locations under the home folder (Notification Center's group container, Mail,
// Messages, Safari) can be read only once Full Disk Access is granted in `SimPrivacy`. Nothing
// outside `root()` is on the disk: such a path (this machine's own files, or a link on the disk
// leading out of it) neither exists nor reads.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskFileSystem.h"
#include "platform/FileSystem.h"
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

class SimFileSystem final : public FileSystem {
public:
    explicit SimFileSystem(const SimPrivacy& privacy) : privacy_(privacy) {}
    ~SimFileSystem() override;
    SimFileSystem(const SimFileSystem&) = delete;
    SimFileSystem& operator=(const SimFileSystem&) = delete;

    std::string homeDirectory() const override;
    bool fileExists(const std::string& path) const override;
    bool isReadableFile(const std::string& path) const override;
    Result<std::vector<std::uint8_t>> readFile(const std::string& path) const override;
    std::string startupDiskRoot() const override { return root(); }
    std::optional<std::int64_t> modificationTime(const std::string& path) const override;
    Result<std::optional<FileFacts>> fileFacts(const std::string& path) const override;
    std::optional<ResolvedPath> resolvedPath(const std::string& path) const override;
    // Listed by name. A folder counts as a package when its extension is one the Mac presents as a
    // single file ("app", "bundle", "framework", ...); a name that starts with "." is hidden.
    Result<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string& path,
                                                            HiddenFiles hidden) const override;

    // Removes the disks of runs that ended without removing their own (a killed process), from the
    // system's temporary folder: a disk counts as such when nothing holds its lock any more. Disks in
    // use, and folders that are not disks, stay. Returns how many were removed.
    static int removeStaleDisks();
    static int removeStaleDisks(const std::string& temporaryFolder);

    // ---- test controls ----
    // The temporary folder the disk lives in.
    const std::string& root() const;
    // <root>/Applications, where applications are installed unless told otherwise.
    std::string applicationsDirectory() const;
    // Writes a file, making its folders. Writing, making and removing refuse ("outside_disk") any
    // path that does not lie under `root()`.
    Result<void> writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    Result<void> writeFile(const std::string& path, std::string_view text);
    Result<void> makeDirectory(const std::string& path);
    Result<void> remove(const std::string& path);
    // Reading the path, or anything under it, fails as if permission were refused.
    void denyReading(const std::string& path);
    void allowReading(const std::string& path);
    // The locations that need Full Disk Access.
    std::vector<std::string> protectedLocations() const;
    // False when reading the path is refused (denied, or protected without Full Disk Access).
    bool mayRead(const std::string& path) const;

private:
    Result<void> checkOnDisk(const std::string& path) const;
    // An absolute path that, links followed, lies under `root()`.
    bool isOnDisk(const std::string& path) const;

    const SimPrivacy& privacy_;
    // Reads what lies on the disk once the path has been checked.
    DiskFileSystem disk_;
    mutable std::mutex mutex_;
    mutable std::string root_;
    // Held for the disk's life (an exclusive lock on its lock file), so another run can tell a disk
    // in use from one left behind.
    mutable int lockDescriptor_ = -1;
    std::set<std::string> denied_;
};

}  // namespace qvt::sim
