// MediaRemoteSwiftHelper: the long-lived media helper process and the requests it answers.
//
//   auto helper = MediaRemoteSwiftHelper::create(runtime, children, log, {helperPath, {}});
//   helper->request("nowPlaying", {}, 0.35, [weak](std::optional<MediaRemoteSwiftNowPlayingResponse> answer)
//   {
//       // on the helper's queue: hop to your own before doing anything slow
//   });
//
// The helper program reads one JSON request per line on its standard input and answers each on
// its standard output, strictly in order. It is started on the first request and started again on
// the next request after it ended. A request is answered once: with the child's answer, with
// "terminated" when the child ends while it waits, or with none when the child is not available,
// the request could not be written, or no answer came within its timeout; a late answer is dropped.
// A child that lets kUnansweredLimit requests in a row time out has stopped answering (stuck on a
// file or a player): it is killed, its waiting requests answer "terminated", and the next request
// starts a new one.
// When the program is missing or cannot be started the helper is disabled for good and every
// request answers none at once. Nothing here blocks: the caller's thread only queues the request.
// Thread affinity: `request` from any thread; completions run on the helper's serial queue
// ("com.quorvantile.macos.mediaRemoteSwiftHelper"), where all of its state lives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "platform/ChildProcesses.h"
#include "platform/Log.h"
#include "platform/MoveOnlyFunction.h"
#include "platform/Runtime.h"
#include "services/media/MediaHelperLineBuffer.h"
#include "services/media/MediaHelperProtocol.h"

namespace qvt {

struct MediaHelperProgram {
    std::string executablePath;
    std::vector<std::string> arguments;
};

// The helper program shipped in the application's bundle, beside the shell's own executable.
inline MediaHelperProgram mediaHelperProgram(const std::string& bundlePath) {
    return {bundlePath + "/Contents/MacOS/quorvantile-media-helper", {}};
}

class MediaRemoteSwiftHelper : public std::enable_shared_from_this<MediaRemoteSwiftHelper> {
public:
    using Completion = MoveOnlyFunction<void(std::optional<MediaRemoteSwiftNowPlayingResponse>)>;

    static constexpr const char* kQueueLabel = "com.quorvantile.macos.mediaRemoteSwiftHelper";

    static std::shared_ptr<MediaRemoteSwiftHelper> create(Runtime& runtime, ChildProcesses& children,
                                                          LogSink& log, MediaHelperProgram program);

    // Sends a request of `type` with the further fields; `completion` runs once, on the helper's
    // queue, within `timeout` seconds (or at once when the request cannot be sent).
    void request(std::string type, JSONValue::Object fields, double timeout, Completion completion);

    DispatchQueue& queue() { return *queue_; }

    static constexpr int kUnansweredLimit = 3;

private:
    struct Pending {
        Completion completion;
        ScopedTask timeout;
    };

    MediaRemoteSwiftHelper(Runtime& runtime, ChildProcesses& children, LogSink& log,
                           MediaHelperProgram program);

    bool ensureRunning();
    void writeRequest(const std::string& id, const std::string& line, double timeout, Completion completion);
    void completeRequest(const std::string& id, std::optional<MediaRemoteSwiftNowPlayingResponse> response);
    void handleReadableData(std::uint64_t generation, std::string_view bytes);
    void handleTermination(std::uint64_t generation);
    void resetAfterTermination();
    void handleTimeout(const std::string& id);

    Runtime& runtime_;
    ChildProcesses& children_;
    Logger logger_;
    MediaHelperProgram program_;
    std::shared_ptr<DispatchQueue> queue_;
    // Everything below is touched on queue_ only.
    std::unique_ptr<ChildProcess> process_;
    std::uint64_t generation_ = 0;  // tells a new child's output from a late word of the old one
    MediaHelperLineBuffer buffer_;
    std::map<std::string, Pending> pending_;
    bool isDisabled_ = false;
    int unansweredInARow_ = 0;
};

}  // namespace qvt
