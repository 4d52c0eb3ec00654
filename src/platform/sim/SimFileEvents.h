// SimFileEvents: the simulated Mac's file-system event stream. A test (or the simulated disk's
// owner) reports a change; every stream following a folder above it is called once on its queue
// after its latency, however many changes arrive meanwhile.
//
//   mac.fileEvents.reportChange(mac.files.homeDirectory() + "/Documents/a.txt");
//   mac.fileEvents.failStreams(true);                     // startStream answers "stream_failed"
//
// Thread affinity: any thread.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/FileEvents.h"

namespace qvt::sim {

class SimFileEvents final : public FileEvents {
public:
    Result<std::unique_ptr<FileEventStream>> startStream(std::vector<std::string> folders, double latency,
                                                         std::shared_ptr<DispatchQueue> queue,
                                                         std::function<void()> onChange) override;

    // ---- test controls ----
    void reportChange(const std::string& path);
    void failStreams(bool fail);
    int liveStreamCount() const;
    int startedStreamCount() const;

    struct Stream;

private:
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Stream>> streams_;
    bool failing_ = false;
    int started_ = 0;
};

}  // namespace qvt::sim
