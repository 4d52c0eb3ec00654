/*
 * Answers thumbnail requests at once from a cache and fills the gaps in the background. Each
 * window without a fresh picture becomes a job that passes through the operation queue, the window
 * list, the screenshot and the PNG encoding, then ends in the cache and in an update on the main
 * queue. A job carries the token and id of its session, and the steps compare them with the
 * current ones to drop outdated work. The mutex guards the cache, the window list, the session and
 * the callback; it is not recursive, so callbacks are run after it is released.
 */
#include "taskbar/thumbnails/WindowThumbnailService.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "taskbar/thumbnails/ThumbnailImage.h"
#include "taskbar/thumbnails/ThumbnailURL.h"

namespace qvt {

namespace {

// Hands `then` the first of two things: the completion's answer, or nothing once `seconds` have
// passed. The answer that comes second is dropped; the shared state keeps both sides safe to call.
template <typename T>
std::function<void(Result<T>)> firstOf(DispatchQueue& queue, double seconds,
                                       std::function<void(std::optional<Result<T>>)> then) {
    // Shared by the timer and the answer. Whichever first turns `settled` to true owns `then`, so
    // it runs at most once even when both arrive together on different threads.
    struct State {
        std::atomic<bool> settled{false};
        TaskHandle timeout;
        std::function<void(std::optional<Result<T>>)> then;
    };
    auto state = std::make_shared<State>();
    state->then = std::move(then);
    state->timeout = queue.asyncAfter(seconds, [state] {
        if (state->settled.exchange(true)) return;
        // Moved out of the state so that what the callback captured, such as a queue place, is
        // released once the call returns, even if the other side still holds the state.
        auto then = std::move(state->then);
        then(std::nullopt);
    });
    return [state](Result<T> answer) {
        if (state->settled.exchange(true)) return;
        state->timeout.cancel();
        auto then = std::move(state->then);
        then(std::move(answer));
    };
}

// Rounds up so that a fraction of a pixel is not lost: 100.2 points at scale 1.5 are 150.3 pixels
// and give 151. Zero and negative products give 1.
std::int64_t pixelSide(double points, double scale) {
    const double pixels = std::ceil(points * scale);
    if (!(pixels >= 1)) return 1;  // also NaN
    // Must come before the cast, since converting a double outside the integer's range is
    // undefined. Infinity ends here too.
    if (pixels >= static_cast<double>(WindowThumbnailService::kMaxPixelSide))
        return WindowThumbnailService::kMaxPixelSide;
    return static_cast<std::int64_t>(pixels);
}

}  // namespace

// Uses the same three fields as Key's equality, so equal keys hash alike. A field added to Key
// needs no place here, but one removed from the equality must go from here as well.
std::size_t WindowThumbnailService::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::int64_t>()(key.windowId);
    hash = hash * 31 + std::hash<std::int64_t>()(key.pixelWidth);
    return hash * 31 + std::hash<std::int64_t>()(key.pixelHeight);
}

// `operations_` is built through workQueue(), which reads `runtime_`; the header must therefore
// keep declaring `runtime_` first.
WindowThumbnailService::WindowThumbnailService(Ports ports)
    : runtime_(ports.runtime),
      logger_(ports.log, "WindowThumbnails"),
      screenCapture_(ports.screenCapture),
      operations_(ThumbnailOperationQueue::create(workQueue(), kMaxConcurrentCaptures)) {}

// The constructor is private, so make_shared cannot reach it. The object has to be owned by a
// shared_ptr because the asynchronous steps take weak_from_this().
std::shared_ptr<WindowThumbnailService> WindowThumbnailService::create(Ports ports) {
    return std::shared_ptr<WindowThumbnailService>(new WindowThumbnailService(ports));
}

DispatchQueue& WindowThumbnailService::workQueue() {
    return runtime_.globalQueue(QualityOfService::userInitiated);
}

std::pair<std::int64_t, std::int64_t> WindowThumbnailService::pixelSize(double maxWidth, double maxHeight,
                                                                        double scale) {
    return {pixelSide(maxWidth, scale), pixelSide(maxHeight, scale)};
}

void WindowThumbnailService::setOnThumbnailUpdated(UpdateCallback callback) {
    std::lock_guard lock(mutex_);
    onThumbnailUpdated_ = std::move(callback);
}

WindowThumbnailService::Request WindowThumbnailService::requestThumbnails(
    const std::vector<std::int64_t>& windowIds, double maxWidth, double maxHeight, double scale) {
    Request request{runtime_.makeUUID(), {}};
    std::int64_t token = 0;
    {
        std::lock_guard lock(mutex_);
        // Raising the token first makes running jobs of the old session outdated before the queue
        // is emptied, so none of them can store a picture from here on.
        token = ++sessionToken_;
    }
    operations_->cancelAllOperations();

    std::vector<Job> jobs;
    const double now = runtime_.monotonicNow();
    {
        std::lock_guard lock(mutex_);
        activeSessionId_ = request.sessionId;
        if (!windowIds.empty()) {
            const auto [width, height] = pixelSize(maxWidth, maxHeight, scale);
            for (std::int64_t windowId : windowIds) {
                Key key{windowId, width, height};
                // An entry that is already there keeps its revision, so asking again for an
                // unchanged picture yields the same URL.
                auto [it, inserted] = entries_.try_emplace(key);
                Entry& entry = it->second;
                // A fresh entry gets a revision of its own too, so its first URL was never used before.
                if (inserted) entry.revision = ++lastRevision_;
                entry.lastAccessAt = now;
                request.items.push_back({windowId, thumbnailURL(windowId, width, height, entry.revision),
                                         entry.data.has_value()});
                // A picture exactly 2.0 s old still counts as fresh. An entry without data is
                // queued whatever its age, so a failed capture is tried again on the next request.
                if (!entry.data || now - entry.updatedAt > kFreshSeconds)
                    jobs.push_back({token, request.sessionId, key, 0});
            }
        }
        // Runs after the requested entries were marked as used, so the idle limit spares them; the
        // size limit can still remove some when a request names more than 96 windows.
        pruneLocked(now);
    }
    for (Job& job : jobs) {
        // The weak pointer keeps queued work from prolonging the service's life. If the service is
        // gone, `done` is dropped uncalled, which also frees the place.
        operations_->add([weak = weak_from_this(), job = std::move(job)](Done done) mutable {
            if (auto self = weak.lock()) self->generateThumbnail(std::move(job), std::move(done));
        });
    }
    return request;
}

void WindowThumbnailService::endSession(const std::string& sessionId) {
    {
        std::lock_guard lock(mutex_);
        // A page that closes late passes an old id and so cannot end the session that replaced its
        // own.
        if (activeSessionId_ != sessionId) return;
        activeSessionId_.reset();
        ++sessionToken_;
    }
    operations_->cancelAllOperations();
}

// Age is not checked: an outdated picture is returned until a new one replaces it. An unknown key
// and an entry without a picture both give nothing.
std::optional<std::vector<std::uint8_t>> WindowThumbnailService::cachedData(std::int64_t windowId,
                                                                            std::int64_t pixelWidth,
                                                                            std::int64_t pixelHeight) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(Key{windowId, pixelWidth, pixelHeight});
    if (it == entries_.end()) return std::nullopt;
    it->second.lastAccessAt = runtime_.monotonicNow();
    return it->second.data;
}

// The caller must hold `mutex_`. The token already differs while requestThumbnails is between its
// two locked parts and the old session id is still set.
bool WindowThumbnailService::isCurrentLocked(const Job& job) const {
    return sessionToken_ == job.token && activeSessionId_ == job.sessionId;
}

bool WindowThumbnailService::isCurrent(const Job& job) const {
    std::lock_guard lock(mutex_);
    return isCurrentLocked(job);
}

void WindowThumbnailService::generateThumbnail(Job job, Done done) {
    if (!isCurrent(job)) return done();
    // Taken when the job starts, so the elapsed time logged on failure leaves out the wait in the
    // queue.
    job.startedAt = runtime_.monotonicNow();
    // Nothing here asks for access: the user grants it from the settings.
    if (!screenCapture_.preflightAccess()) return finish(job, std::nullopt, std::move(done));
    // The callback's copy of `done` keeps the place in the queue occupied until the chain of steps
    // ends.
    shareableWindow(job.key.windowId,
                    [weak = weak_from_this(), job, done](std::optional<ShareableWindow> window) {
                        auto self = weak.lock();
                        if (!self) return done();
                        if (!window) return self->finish(job, std::nullopt, done);
                        self->capture(job, *window, done);
                    });
}

void WindowThumbnailService::shareableWindow(std::int64_t windowId, WindowAnswer answer) {
    {
        std::lock_guard lock(mutex_);
        if (shareableWindowsEntry_ &&
            runtime_.monotonicNow() - shareableWindowsEntry_->updatedAt <= kWindowListSeconds) {
            auto it = shareableWindowsEntry_->windowsById.find(windowId);
            std::optional<ShareableWindow> window;
            if (it != shareableWindowsEntry_->windowsById.end()) window = it->second;
            // Posted, not called, because `mutex_` is held here and the answer leads to capture(),
            // which locks it again. A window absent from a recent list is answered with nothing,
            // without a new query.
            workQueue().async([answer = std::move(answer), window] { answer(window); });
            return;
        }
    }
    fetchShareableWindows(windowId, std::move(answer));
}

void WindowThumbnailService::fetchShareableWindows(std::int64_t windowId, WindowAnswer answer) {
    using Windows = std::vector<ShareableWindow>;
    auto completion =
        firstOf<Windows>(workQueue(), kWaitSeconds,
                         [weak = weak_from_this(), windowId,
                          answer = std::move(answer)](std::optional<Result<Windows>> fetched) {
                             auto self = weak.lock();
                             // A query that did not answer in time leaves the last list in place.
                             if (!self || !fetched) return answer(std::nullopt);
                             // A failed query is stored as an empty list, so for the next second
                             // windows are reported missing instead of the query being repeated.
                             ShareableWindowsEntry fresh{self->runtime_.monotonicNow(), {}};
                             if (fetched->ok()) {
                                 for (const ShareableWindow& window : fetched->value())
                                     fresh.windowsById[window.windowID] = window;
                             } else {
                                 self->logger_.debug(fmt::format("shareable content fetch failed: {}",
                                                                 fetched->error().message));
                             }
                             std::optional<ShareableWindow> window;
                             if (auto it = fresh.windowsById.find(windowId); it != fresh.windowsById.end())
                                 window = it->second;
                             {
                                 std::lock_guard lock(self->mutex_);
                                 self->shareableWindowsEntry_ = std::move(fresh);
                             }
                             // Called after the lock's scope has closed, since the answer goes on
                             // to take `mutex_` itself.
                             answer(window);
                         });
    screenCapture_.shareableWindows({.excludesDesktopWindows = true, .onScreenWindowsOnly = false},
                                    std::move(completion));
}

void WindowThumbnailService::capture(Job job, const ShareableWindow& window, Done done) {
    // The session may have ended while the window list was being fetched; this spares a needless
    // screenshot.
    if (!isCurrent(job)) return done();
    CaptureConfiguration configuration;
    configuration.width = job.key.pixelWidth;
    configuration.height = job.key.pixelHeight;
    auto completion = firstOf<CapturedImage>(
        workQueue(), kWaitSeconds,
        [weak = weak_from_this(), job, done](std::optional<Result<CapturedImage>> image) mutable {
            auto self = weak.lock();
            if (!self) return done();
            if (image && !image->ok()) {
                self->logger_.debug(fmt::format("thumbnail screenshot failed windowId={} error={}",
                                                job.key.windowId, image->error().message));
            }
            // A timeout and an error end alike, as a failure without a picture; only the error has
            // a message to log above.
            if (!image || !image->ok()) return self->finish(job, std::nullopt, std::move(done));
            // The completion may come on any thread; the picture is worked on the capture queue.
            self->workQueue().async([weak, job, done, picture = std::move(*image).value()]() mutable {
                if (auto self = weak.lock())
                    self->encode(std::move(job), std::move(picture), std::move(done));
            });
        });
    screenCapture_.captureWindowImage(window, configuration, std::move(completion));
}

void WindowThumbnailService::encode(Job job, CapturedImage image, Done done) {
    if (!isCurrent(job)) return done();
    // Trimming comes before scaling, so transparent borders take up none of the space the picture
    // is fitted into.
    if (auto trimmed = trimTransparentBorders(image)) image = std::move(*trimmed);
    image = scaledToFit(std::move(image), job.key.pixelWidth, job.key.pixelHeight);
    finish(job, pngData(image), std::move(done));
}

void WindowThumbnailService::finish(const Job& job, std::optional<std::vector<std::uint8_t>> png, Done done) {
    // Stored before `done` gives up the place, so the result is recorded before the queue can
    // start another operation on account of this one.
    store(job, std::move(png));
    done();
}

void WindowThumbnailService::store(const Job& job, std::optional<std::vector<std::uint8_t>> png) {
    const double now = runtime_.monotonicNow();
    std::lock_guard lock(mutex_);
    if (!isCurrentLocked(job)) return;
    // Creates the entry again if it was pruned while the capture ran.
    Entry& entry = entries_[job.key];
    const bool failed = !png.has_value();
    if (png) {
        // The new revision changes the URL: if the last one given out was 7, this picture is
        // announced with "v=8".
        entry = Entry{++lastRevision_, now, now, std::move(png)};
    } else if (entry.data) {
        // A good picture stays until a capture replaces it; the entry stays stale, so the next
        // request tries again.
        entry.lastAccessAt = now;
    } else {
        // With no earlier picture to keep, a failure also gets a new revision, and its update
        // leads to a URL for which no data is held.
        entry = Entry{++lastRevision_, now, now, std::nullopt};
    }
    if (failed) {
        logger_.debug(fmt::format("thumbnail failed windowId={} elapsedMs={:f}", job.key.windowId,
                                  (now - job.startedAt) * 1000.0));
    }
    // When an old picture was kept, the revision is unchanged and the update repeats the URL
    // already known.
    std::string url = thumbnailURL(job.key.windowId, job.key.pixelWidth, job.key.pixelHeight, entry.revision);
    // Posted under the lock, so updates reach the main queue in the order their entries changed.
    runtime_.mainQueue().async([weak = weak_from_this(), job, url = std::move(url)] {
        if (auto self = weak.lock()) self->deliverThumbnailUpdate(job, url);
    });
}

void WindowThumbnailService::deliverThumbnailUpdate(const Job& job, const std::string& url) {
    UpdateCallback callback;
    {
        std::lock_guard lock(mutex_);
        // Checked again because the session can end between the posting and this call. The
        // callback is copied so that it runs without the lock and may call the service itself.
        if (!isCurrentLocked(job)) return;
        callback = onThumbnailUpdated_;
    }
    if (callback) callback(job.sessionId, job.key.windowId, url);
}

// The caller must hold `mutex_`. Idle entries go first; if more than 96 are left, those least
// recently used follow.
void WindowThumbnailService::pruneLocked(double now) {
    std::erase_if(entries_,
                  [now](const auto& pair) { return now - pair.second.lastAccessAt > kIdleSeconds; });
    if (entries_.size() <= kMaxEntries) return;
    std::vector<std::pair<double, Key>> byAge;
    byAge.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) byAge.emplace_back(entry.lastAccessAt, key);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With 100 entries the first 4 in the sorted list are erased. The early return above keeps
    // this unsigned subtraction from wrapping.
    for (std::size_t i = 0; i < byAge.size() - kMaxEntries; ++i) entries_.erase(byAge[i].second);
}

// Returns a copy, PNG bytes included, and does not count as a use, so looking at an entry does not
// delay its pruning.
std::optional<WindowThumbnailService::Entry> WindowThumbnailService::entry(const Key& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

// Includes entries past the idle limit until the next requestThumbnails, the only place that
// prunes.
std::size_t WindowThumbnailService::entryCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::optional<std::string> WindowThumbnailService::activeSessionId() const {
    std::lock_guard lock(mutex_);
    return activeSessionId_;
}

}  // namespace qvt
