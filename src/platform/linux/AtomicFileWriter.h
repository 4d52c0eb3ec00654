// AtomicFileWriter: replaces a file's contents so that a crash or kill at any moment leaves either
// the old file or the new one, never a mixture.
//
//   QVT_TRY(AtomicFileWriter::write("/home/u/.config/quorvantile/preferences/x.plist", bytes));
//
// The bytes go to "<path>.tmp-<pid>" in the same folder (created with its parents when missing),
// are flushed to disk (fsync), and the temporary file is renamed over the target; the folder is
// then synced so the rename itself survives a power cut. On any failure the temporary file is
// removed and the target is left as it was. The temporary name is fixed per process so a write
// interrupted by a kill is overwritten by the next one instead of piling up. Symbolic links at
// the temporary path are not followed. Thread affinity: any thread; callers serialise writes to
// one path.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/Result.h"

namespace qvt::host {

class AtomicFileWriter {
public:
    // Errors: "io_error" with the failing step and the system's reason.
    static Result<void> write(const std::string& path, std::string_view bytes, mode_t mode = 0600);

    // The temporary file a write to `path` uses in this process.
    static std::string temporaryPathFor(const std::string& path);

    // Where an unreadable file at `path` is kept aside: "<path>.corrupt-<UTC time>", with "-2",
    // "-3", ... added while that name is taken, so no file kept earlier is overwritten.
    static std::string asidePathFor(const std::string& path);
};

}  // namespace qvt::host
