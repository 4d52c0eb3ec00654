/*
 * Backs the simulated disk with a real temporary folder, made on first use and deleted by the
 * destructor. Reads first check that the path, with links resolved, lies under that folder;
 * reading contents or listing a folder also passes `mayRead`. Changes go through `checkOnDisk`
 * before touching anything. A lock file held open for the disk's lifetime tells `removeStaleDisks`
 * which folders are still in use and which were left behind by a process that ended.
 */
#include "platform/sim/SimFileSystem.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Check.h"

namespace qvt::sim {

namespace fs = std::filesystem;

namespace {

// `root` creates folders with this prefix and `removeStaleDisks` looks for it, so both must use
// the same one.
constexpr const char* kDiskPrefix = "qvt-sim-";
constexpr const char* kLockFileName = ".qvt-disk-lock";

// Works on the text alone, without touching the disk: "/a/b/../c/" becomes "/a/c". A lone "/" is
// kept.
std::string normalised(const std::string& path) {
    auto text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// True when `path` is `base` or lies inside it, compared by whole components.
bool isWithin(const std::string& path, const std::string& base) {
    if (path == base) return true;
    // The length test comes first so that the index is in range. "/a/bc" is not within "/a/b",
    // because the next character is "c".
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/';
}

// Folder extensions the Mac shows as one file rather than as a folder to open.
bool isPackageExtension(const std::string& extension) {
    static constexpr std::array<std::string_view, 12> kinds = {
        ".app", ".bundle", ".framework", ".plugin", ".kext",     ".appex",
        ".xpc", ".pkg",    ".mpkg",      ".rtfd",   ".prefPane", ".photoslibrary"};
    return std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) {
        // The four-iterator form also compares lengths, so ".apple" does not match ".app". The
        // casts are needed because `std::tolower` is undefined for negative values.
        return std::equal(kind.begin(), kind.end(), extension.begin(), extension.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
}

DirectoryEntry entryOf(const fs::directory_entry& item) {
    std::error_code error;
    DirectoryEntry entry;
    entry.path = item.path().string();
    // Follows links, so a link to a folder counts as a folder. An error reads as false.
    entry.isDirectory = item.is_directory(error);
    entry.isPackage = entry.isDirectory && isPackageExtension(item.path().extension().string());
    entry.isHidden = item.path().filename().string().starts_with(".");
    return entry;
}

}  // namespace

SimFileSystem::~SimFileSystem() {
    // An empty root means the disk was never used, so there is nothing to delete.
    if (root_.empty()) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    // Closed only after the deletion, so the lock still marks the folder as in use while it is
    // being emptied.
    if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
}

int SimFileSystem::removeStaleDisks() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    return error ? 0 : removeStaleDisks(folder.string());
}

int SimFileSystem::removeStaleDisks(const std::string& temporaryFolder) {
    int removed = 0;
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the loop does not run.
    for (const auto& entry : fs::directory_iterator(temporaryFolder, error)) {
        const std::string name = entry.path().filename().string();
        // `is_directory` follows links, hence the separate test that passes over a link to a
        // folder.
        if (!name.starts_with(kDiskPrefix) || !entry.is_directory(error) || entry.is_symlink(error)) continue;
        const std::string lock = (entry.path() / kLockFileName).string();
        const int descriptor = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) continue;  // not a disk of ours, or one still being made
        // The kernel drops the owner's lock when its process ends, so getting it without waiting
        // means nobody uses the disk. A live disk of this same process is also passed over, since
        // `flock` locks belong to each separate opening of the file.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            if (fs::remove_all(entry.path(), ignored) > 0) ++removed;
        }
        ::close(descriptor);
    }
    return removed;
}

// The folder is made at the first call, under the lock, and its path then stays the same until
// destruction. Nearly every other method reaches the disk through here.
const std::string& SimFileSystem::root() const {
    std::lock_guard lock(mutex_);
    if (root_.empty()) {
        auto base = fs::temp_directory_path() / (std::string(kDiskPrefix) + "XXXXXX");
        // `mkdtemp` replaces the six X characters in place, so it needs a writable string.
        std::string pattern = base.string();
        QVT_CHECK(mkdtemp(pattern.data()) != nullptr);
        root_ = pattern;
        const std::string lock = root_ + "/" + kLockFileName;
        // Close-on-exec keeps a launched program from inheriting the descriptor, which would hold
        // the lock after this process ended.
        lockDescriptor_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockDescriptor_ >= 0) ::flock(lockDescriptor_, LOCK_EX | LOCK_NB);
        fs::create_directories(root_ + "/Users/user");
        fs::create_directories(root_ + "/Applications");
    }
    return root_;
}

std::string SimFileSystem::homeDirectory() const {
    return root() + "/Users/user";
}

std::string SimFileSystem::applicationsDirectory() const {
    return root() + "/Applications";
}

std::vector<std::string> SimFileSystem::protectedLocations() const {
    auto home = homeDirectory();
    return {home + "/Library/Group Containers/group.com.apple.usernoted", home + "/Library/Mail",
            home + "/Library/Messages", home + "/Library/Safari"};
}

bool SimFileSystem::mayRead(const std::string& path) const {
    auto target = normalised(path);
    {
        std::lock_guard lock(mutex_);
        for (const auto& denied : denied_) {
            // Denied paths are tested before the privacy grant, so they stay refused even with
            // full disk access. Denying a folder refuses everything below it.
            if (isWithin(target, denied)) return false;
        }
    }
    if (privacy_.isGranted(PrivacyService::fullDiskAccess)) return true;
    // Reached after the block above has released `mutex_`, which `root` takes again on the way to
    // the home folder.
    for (const auto& location : protectedLocations()) {
        if (isWithin(target, location)) return false;
    }
    return true;
}

bool SimFileSystem::isOnDisk(const std::string& path) const {
    if (path.empty() || path.front() != '/') return false;
    // Links are followed first, so a link on the disk to a place of this machine leads nowhere.
    std::error_code error;
    // Resolves the part of the path that exists and tidies the rest, so a file not yet made can be
    // judged too.
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return false;
    // The root is resolved as well, because the temporary folder may itself lie behind a link, as
    // /var does on macOS.
    const fs::path disk = fs::weakly_canonical(root(), error);
    return !error && isWithin(normalised(resolved.string()), normalised(disk.string()));
}

bool SimFileSystem::fileExists(const std::string& path) const {
    std::error_code error;
    return isOnDisk(path) && fs::exists(path, error);
}

bool SimFileSystem::isReadableFile(const std::string& path) const {
    std::error_code error;
    return isOnDisk(path) && fs::is_regular_file(path, error) && mayRead(path);
}

Result<std::vector<std::uint8_t>> SimFileSystem::readFile(const std::string& path) const {
    std::error_code error;
    // Existence is tested before permission, so a missing file in a denied folder answers
    // "not_found".
    if (!isOnDisk(path) || !fs::exists(path, error)) return makeError("not_found", "No file at " + path);
    if (!mayRead(path)) return makeError("permission_denied", "Not permitted to read " + path);
    return disk_.readFile(path);
}

// The simulated disk changes only what lies under its own root: a path outside it (a test that
// forgot the root, or "/System/..." written as on a Mac) would otherwise change the real disk.
Result<void> SimFileSystem::checkOnDisk(const std::string& path) const {
    // Normalising first folds "..", so the root followed by "/../x" names a sibling of the root
    // and is refused.
    if (!path.empty() && path.front() == '/' && isWithin(normalised(path), root())) return {};
    return makeError("outside_disk", "Not on the simulated disk: " + path);
}

std::optional<std::int64_t> SimFileSystem::modificationTime(const std::string& path) const {
    if (!isOnDisk(path)) return std::nullopt;
    return disk_.modificationTime(path);
}

Result<std::optional<FileFacts>> SimFileSystem::fileFacts(const std::string& path) const {
    // A path outside the disk is a success without facts, not an error.
    if (!isOnDisk(path)) return std::optional<FileFacts>{};
    return disk_.fileFacts(path);
}

std::optional<ResolvedPath> SimFileSystem::resolvedPath(const std::string& path) const {
    if (!isOnDisk(path)) return std::nullopt;
    return disk_.resolvedPath(path);
}

Result<std::vector<DirectoryEntry>> SimFileSystem::contentsOfDirectory(const std::string& path,
                                                                       HiddenFiles hidden) const {
    std::error_code error;
    if (!isOnDisk(path) || !fs::exists(path, error)) return makeError("not_found", "No folder at " + path);
    if (!mayRead(path)) return makeError("permission_denied", "Not permitted to read " + path);
    std::vector<DirectoryEntry> entries;
    fs::directory_iterator items(path, error);
    if (error) return makeError("io_error", "Could not list " + path);
    for (const auto& item : items) {
        auto entry = entryOf(item);
        if (hidden == HiddenFiles::skip && entry.isHidden) continue;
        entries.push_back(std::move(entry));
    }
    // Directory iteration has no fixed order, so sorting makes listings repeatable. The comparison
    // goes by character value: "B.txt" comes before "a.txt".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.path < b.path; });
    return entries;
}

Result<void> SimFileSystem::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (auto onDisk = checkOnDisk(path); !onDisk.ok()) return onDisk;
    std::error_code error;
    // Missing parent folders are made on the way; ones that already exist are no error.
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) return makeError("io_error", "Could not make the folder of " + path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so the test below also catches a write that fails only
    // then.
    out.close();
    if (!out) return makeError("io_error", "Could not write " + path);
    return {};
}

Result<void> SimFileSystem::writeFile(const std::string& path, std::string_view text) {
    return writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

Result<void> SimFileSystem::makeDirectory(const std::string& path) {
    if (auto onDisk = checkOnDisk(path); !onDisk.ok()) return onDisk;
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return makeError("io_error", "Could not make " + path);
    return {};
}

Result<void> SimFileSystem::remove(const std::string& path) {
    if (auto onDisk = checkOnDisk(path); !onDisk.ok()) return onDisk;
    // The root counts as within itself and so passes `checkOnDisk`; it needs its own refusal.
    if (normalised(path) == root()) return makeError("outside_disk", "The simulated disk's root stays");
    std::error_code error;
    // Removing a path that does not exist sets no error and so succeeds.
    fs::remove_all(path, error);
    if (error) return makeError("io_error", "Could not remove " + path);
    return {};
}

void SimFileSystem::denyReading(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Stored in the form `mayRead` compares with, so "/a/b/" and "/a/b" are the same entry.
    denied_.insert(normalised(path));
}

void SimFileSystem::allowReading(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Erases exactly this entry: allowing "/a/b" changes nothing while "/a" is still denied.
    denied_.erase(normalised(path));
}

}  // namespace qvt::sim
