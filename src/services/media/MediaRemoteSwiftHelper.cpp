/*
 * Matches many callers' requests to one child process by request id. request() hops to the serial
 * queue, where ensureRunning() spawns a child if there is none and writeRequest() records the
 * completion with its timer before sending the line. A reply, the timer, a failed write or the
 * child's end then takes the entry out of pending_, and whichever comes first runs the completion.
 * No lock guards this state, so everything after the hop has to stay on queue_.
 */
#include "services/media/MediaRemoteSwiftHelper.h"

#include <fmt/format.h>

namespace qvt {

std::shared_ptr<MediaRemoteSwiftHelper> MediaRemoteSwiftHelper::create(Runtime& runtime,
                                                                       ChildProcesses& children, LogSink& log,
                                                                       MediaHelperProgram program) {
    return std::shared_ptr<MediaRemoteSwiftHelper>(
        new MediaRemoteSwiftHelper(runtime, children, log, std::move(program)));
}

MediaRemoteSwiftHelper::MediaRemoteSwiftHelper(Runtime& runtime, ChildProcesses& children, LogSink& log,
                                               MediaHelperProgram program)
    : runtime_(runtime),
      children_(children),
      logger_(log, "MediaRemoteSwiftHelper"),
      program_(std::move(program)),
      queue_(runtime.makeSerialQueue(kQueueLabel, QualityOfService::utility)) {}

void MediaRemoteSwiftHelper::request(std::string type, JSONValue::Object fields, double timeout,
                                     Completion completion) {
    auto id = runtime_.makeUUID();
    auto line = encodeMediaHelperRequest(id, type, std::move(fields));
    std::weak_ptr<MediaRemoteSwiftHelper> weak = weak_from_this();
    // The start check runs on the queue too, so it never races the termination path.
    queue_->async([weak, id, line = std::move(line), timeout, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        // Comes before the encoding check, so even a request that cannot be encoded may start the
        // child or disable the helper.
        if (!self->ensureRunning()) return completion(std::nullopt);
        if (!line) {
            // Nothing that cannot be encoded is sent; the caller hears so at once.
            self->logger_.error(fmt::format("Media helper request not sent: {}", line.error().message));
            return completion(std::nullopt);
        }
        self->writeRequest(id, *line, timeout, std::move(completion));
    });
}

bool MediaRemoteSwiftHelper::ensureRunning() {
    if (isDisabled_) return false;
    if (process_) return true;
    const auto& path = program_.executablePath;
    if (!children_.isExecutableFile(path)) {
        logger_.debug(fmt::format("Swift executable not found at {}", path));
        isDisabled_ = true;
        return false;
    }
    // Both handlers capture this number and are ignored once generation_ has moved on. The first
    // child gets 1; if handleTimeout() kills it the value becomes 2, and the next child gets 3, so
    // late calls carrying 1 match nothing.
    auto generation = ++generation_;
    std::weak_ptr<MediaRemoteSwiftHelper> weak = weak_from_this();
    ChildProcessHandlers handlers{
        [weak, generation](std::string_view bytes) {
            if (auto self = weak.lock()) self->handleReadableData(generation, bytes);
        },
        [weak, generation](int) {
            if (auto self = weak.lock()) self->handleTermination(generation);
        },
    };
    auto child = children_.spawn(path, program_.arguments, *queue_, std::move(handlers));
    if (!child) {
        logger_.error(fmt::format("Failed to start swift helper: {}", child.error().message));
        isDisabled_ = true;
        return false;
    }
    process_ = std::move(*child);
    return true;
}

void MediaRemoteSwiftHelper::writeRequest(const std::string& id, const std::string& line, double timeout,
                                          Completion completion) {
    std::weak_ptr<MediaRemoteSwiftHelper> weak = weak_from_this();
    auto timeoutTask = queue_->asyncAfter(timeout, [weak, id] {
        if (auto self = weak.lock()) self->handleTimeout(id);
    });
    // Stored before the write, because the failure path below completes the request through this
    // entry.
    pending_[id] = Pending{std::move(completion), std::move(timeoutTask)};
    if (auto written = process_->write(line); !written) {
        // The child has gone (its end is on its way to us); the request cannot be answered.
        logger_.debug(fmt::format("Media helper request not written: {}", written.error().message));
        completeRequest(id, std::nullopt);
    }
}

void MediaRemoteSwiftHelper::completeRequest(const std::string& id,
                                             std::optional<MediaRemoteSwiftNowPlayingResponse> response) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // answered already, or timed out: a late reply changes nothing
    // The completion is moved out and the entry erased before the call, so the request already
    // counts as answered while the caller's code runs and no iterator is used afterwards.
    auto completion = std::move(it->second.completion);
    pending_.erase(it);
    completion(std::move(response));
}

void MediaRemoteSwiftHelper::handleTimeout(const std::string& id) {
    // A timer that fires after its request was answered must not count towards the limit.
    if (!pending_.contains(id)) return;
    completeRequest(id, std::nullopt);
    // With a limit of 3, the first two timeouts leave the count at 1 and 2 and return here; the
    // third goes on to the kill.
    if (++unansweredInARow_ < kUnansweredLimit || !process_) return;
    logger_.error(fmt::format("Media helper stopped answering ({} requests in a row timed out); restarting it",
                              unansweredInARow_));
    // Whatever the killed child still says, or its end, belongs to it and not to its successor.
    ++generation_;
    // The kill needs process_, which the reset below destroys.
    process_->kill();
    resetAfterTermination();
}

void MediaRemoteSwiftHelper::handleReadableData(std::uint64_t generation, std::string_view bytes) {
    // After a child ends by itself generation_ is unchanged and only process_ is null, so both
    // tests are needed.
    if (generation != generation_ || !process_) return;
    for (const auto& line : buffer_.append(bytes)) {
        if (auto reply = parseResponseLine(line)) {
            // Any parsed reply proves the child alive, even one whose request has already timed
            // out; a line that does not parse leaves the count as it is.
            unansweredInARow_ = 0;
            completeRequest(reply->id, std::move(reply->response));
        }
    }
}

void MediaRemoteSwiftHelper::handleTermination(std::uint64_t generation) {
    if (generation != generation_ || !process_) return;
    resetAfterTermination();
}

void MediaRemoteSwiftHelper::resetAfterTermination() {
    process_.reset();
    unansweredInARow_ = 0;
    // Bytes left over from the old child must not be joined to its successor's output.
    buffer_.clear();
    // The completions run from a local map, after process_, the count and the buffer are reset, so
    // they see a consistent helper and cannot disturb the loop by changing pending_.
    auto waiting = std::move(pending_);
    pending_.clear();
    for (auto& [id, entry] : waiting) {
        entry.timeout.cancel();
        // Unlike a timeout, which gives no response at all, this gives one with ok false, so
        // callers can tell the two apart.
        entry.completion(MediaRemoteSwiftNowPlayingResponse{false, std::nullopt, std::nullopt, "terminated"});
    }
}

}  // namespace qvt
