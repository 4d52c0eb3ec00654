// InotifyFileEvents: the file-system event stream on Linux: an inotify watch on every folder below
// the followed ones (new folders are watched as they appear), read on the GLib main context and
// coalesced into one call per latency period on the caller's queue.
// Thread affinity: any thread; the inotify descriptor is read on the main context.
#pragma once

#include "platform/FileEvents.h"

namespace qvt::host {

class InotifyFileEvents final : public FileEvents {
public:
    // Folders beyond this many are not watched (the kernel's per-user limit is shared).
    static constexpr int kMaxWatches = 8192;

    Result<std::unique_ptr<FileEventStream>> startStream(std::vector<std::string> folders, double latency,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         std::function<void()> onChange) override;
};

}  // namespace qvt::host
