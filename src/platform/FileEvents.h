// FileEvents: the file-system event stream, told when anything changes under a set of folders.
//
//   auto stream = fileEvents.startStream({home + "/Documents"}, 2.0, *queue, [weak] { ... });
//   if (!stream) ...                                  // couldn't be made; try again later
//   stream.value().reset();                           // stops it
//
// The stream starts from now (earlier changes are not reported), covers every file and folder below
// the given folders, and coalesces changes that arrive within `latency` seconds into one call on
// `queue`. Which paths changed is not reported: callers look again. Destroying the stream stops it;
// no call runs after the destructor returned.
// Thread affinity: any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/Runtime.h"

namespace qvt {

class FileEventStream {
public:
    virtual ~FileEventStream() = default;
};

class FileEvents {
public:
    virtual ~FileEvents() = default;

    // Failure: "stream_failed" when no folder can be followed.
    virtual Result<std::unique_ptr<FileEventStream>> startStream(std::vector<std::string> folders,
                                                                 double latency,
                                                                 std::shared_ptr<DispatchQueue> queue,
                                                                 std::function<void()> onChange) = 0;
};

}  // namespace qvt
