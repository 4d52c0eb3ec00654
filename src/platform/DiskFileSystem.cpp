/*
 * Answers questions about files straight from POSIX calls and std::filesystem, remembering nothing
 * between calls. The yes-or-no and optional queries fold a failed lookup into false or nothing,
 * while the Result queries turn it into an error code. Symbolic links are followed throughout, so
 * the answers describe what a link leads to.
 */
#include "platform/DiskFileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace qvt {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when the read is over, however it ends.
struct Descriptor {
    // A failed open leaves a negative value here, which the destructor passes over. A copy would
    // close the same descriptor twice, so keep it in one local.
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads errno, so call it straight after the failed open, before another call can change it.
// ENOTDIR means that a part of the path is no folder, so nothing can lie below it and it counts as
// not found.
Error openError(const std::string& path) {
    if (errno == ENOENT || errno == ENOTDIR) return {"not_found", "No file at " + path};
    if (errno == EACCES || errno == EPERM) return {"permission_denied", "Not permitted to read " + path};
    return {"io_error", "Could not read " + path};
}

}  // namespace

std::string DiskFileSystem::homeDirectory() const {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

bool DiskFileSystem::fileExists(const std::string& path) const {
    std::error_code error;
    return fs::exists(path, error);
}

bool DiskFileSystem::isReadableFile(const std::string& path) const {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

Result<std::vector<std::uint8_t>> DiskFileSystem::readFile(const std::string& path) const {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return openError(path);
    struct stat info {};
    // Opening a folder for reading succeeds, so folders are turned away here.
    if (::fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode))
        return makeError("io_error", "Could not read " + path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)));
    std::size_t filled = 0;
    // A file that grows while it is read is read to its end; one that shrinks ends early.
    for (;;) {
        // Room is made before the read because reading into a full buffer would return 0 and pass
        // for the end of the file. With a 10-byte file the first read fills 10, the buffer grows
        // to 4106, the next read returns 0 and the final resize cuts it back to 10.
        if (filled == bytes.size()) bytes.resize(bytes.size() + 4096);
        const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return makeError("io_error", "Could not read " + path);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::int64_t> DiskFileSystem::modificationTime(const std::string& path) const {
    std::error_code error;
    auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    // Counts from the file clock's own epoch, so don't compare it with FileFacts::modified, which
    // counts from 1970.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

Result<std::optional<FileFacts>> DiskFileSystem::fileFacts(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Absence is a success holding an empty optional; other failures of stat become an error.
        if (errno == ENOENT) return std::optional<FileFacts>{};
        return makeError("io_error", "Could not examine " + path);
    }
    FileFacts facts;
    facts.device = static_cast<std::uint64_t>(info.st_dev);
    facts.inode = static_cast<std::uint64_t>(info.st_ino);
    facts.size = static_cast<std::int64_t>(info.st_size);
    facts.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return std::optional<FileFacts>{facts};
}

std::optional<ResolvedPath> DiskFileSystem::resolvedPath(const std::string& path) const {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return std::nullopt;
    return ResolvedPath{real.string(), fs::is_regular_file(real, error)};
}

Result<std::vector<DirectoryEntry>> DiskFileSystem::contentsOfDirectory(const std::string& path,
                                                                        HiddenFiles hidden) const {
    std::error_code error;
    fs::directory_iterator items(path, error);
    if (error == std::errc::no_such_file_or_directory) return makeError("not_found", "No folder at " + path);
    if (error == std::errc::permission_denied)
        return makeError("permission_denied", "Not permitted to read " + path);
    // A path to a plain file matches neither code above and ends here.
    if (error) return makeError("io_error", "Could not list " + path);
    std::vector<DirectoryEntry> entries;
    for (const auto& item : items) {
        DirectoryEntry entry;
        entry.path = item.path().string();
        // A failure here leaves isDirectory false and the entry stays in the listing.
        entry.isDirectory = item.is_directory(error);
        entry.isHidden = item.path().filename().string().starts_with('.');
        if (hidden == HiddenFiles::skip && entry.isHidden) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace qvt
