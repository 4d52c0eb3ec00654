/*
 * Replaces a file in one step: the bytes go to a temporary file beside it, are flushed to disk,
 * and a rename then puts them in place, so a reader opening the path finds the old contents or the
 * new, not a mixture. Failures before or at the rename come back as an io_error naming the step
 * and path. Choosing a free name for a corrupt file is separate and moves nothing.
 */
#include "platform/linux/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace qvt::host {

namespace {

namespace fs = std::filesystem;

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

Error failure(std::string_view step, const std::string& path, int error) {
    return makeError("io_error", std::string(step) + " " + path + ": " + std::strerror(error));
}

// One write may take only part of the bytes, so this loops over the rest; a call interrupted by a
// signal is simply repeated.
Result<void> writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure("Cannot write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> writeTemporary(const std::string& temporary, std::string_view bytes, mode_t mode) {
    // O_TRUNC reuses a leftover file of the same name, while O_NOFOLLOW makes a symbolic link
    // there fail instead of writing through it.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return failure("Cannot create", temporary, errno);
    auto written = writeAll(fd, bytes, temporary);
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. The first error is the one kept.
    if (written && ::fsync(fd) != 0) written = failure("Cannot flush", temporary, errno);
    if (::close(fd) != 0 && written) written = failure("Cannot close", temporary, errno);
    return written;
}

// Makes the rename durable; a failure here loses nothing that is not already on disk.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string AtomicFileWriter::temporaryPathFor(const std::string& path) {
    // Staying in the target's folder keeps the rename within one file system, which rename
    // requires.
    return path + ".tmp-" + std::to_string(::getpid());
}

Result<void> AtomicFileWriter::write(const std::string& path, std::string_view bytes, mode_t mode) {
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) return failure("Cannot create folder", folder.string(), error.value());
    std::string temporary = temporaryPathFor(path);
    auto written = writeTemporary(temporary, bytes, mode);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = failure("Cannot replace", path, errno);
    if (!written) {
        // Only a file this call created is removed; a folder squatting on the name is not ours.
        struct stat info {};
        if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(temporary.c_str());
        return written;
    }
    // A bare file name has no parent path, so the current folder is synced.
    syncFolder(folder.empty() ? fs::path(".") : folder);
    return {};
}

std::string AtomicFileWriter::asidePathFor(const std::string& path) {
    const std::string stamp = utcStamp();
    std::string aside = path + ".corrupt-" + stamp;
    std::error_code error;
    // Names taken within the same second get -2, then -3. Checking the link itself makes a
    // dangling symbolic link count as taken.
    for (int suffix = 2; fs::exists(fs::symlink_status(aside, error)); ++suffix) {
        aside = path + ".corrupt-" + stamp + "-" + std::to_string(suffix);
    }
    return aside;
}

}  // namespace qvt::host
