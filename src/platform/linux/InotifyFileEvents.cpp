/*
 * Follows folder trees through inotify and folds bursts of changes into one delayed callback.
 * startStream puts the watches in a shared StreamState and hooks its descriptor to the GLib main
 * context. There onReadable drains the events, watches folders that have appeared and schedules
 * the callback on the caller's queue. The stream and the GLib source own the state, while a
 * scheduled callback refers to it weakly.
 */
#include "platform/linux/InotifyFileEvents.h"

#include <glib-unix.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace qvt::host {

namespace {

namespace fs = std::filesystem;

// IN_ONLYDIR is a flag and not an event: it makes inotify_add_watch fail for a path that is not a
// folder.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct StreamState {
    int fd = -1;
    double latency = 0;
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> onChange;
    std::atomic<bool> stopped = false;
    std::atomic<bool> pending = false;
    // Guards folders, which addWatch fills and readEvents looks up.
    std::mutex mutex;
    std::unordered_map<int, std::string> folders;  // watch descriptor to folder

    ~StreamState() {
        if (fd >= 0) ::close(fd);
    }

    // A folder gets its watch before its entries are listed, so a subfolder created meanwhile is
    // either listed or reported as an event. Linked folders are skipped.
    void watchTree(const std::string& root) {
        std::lock_guard lock(mutex);
        addWatch(root);
        std::error_code error;
        for (fs::recursive_directory_iterator
                 walk(root, fs::directory_options::skip_permission_denied, error),
             end;
             !error && walk != end; walk.increment(error)) {
            if (walk->is_directory(error) && !walk->is_symlink(error)) addWatch(walk->path().string());
        }
    }

    // The caller holds the mutex. A folder that cannot be watched is passed over silently; one
    // already watched gives the same descriptor again, so its entry is just overwritten.
    void addWatch(const std::string& folder) {
        if (static_cast<int>(folders.size()) >= InotifyFileEvents::kMaxWatches) return;
        int wd = inotify_add_watch(fd, folder.c_str(), kWatchedEvents);
        if (wd >= 0) folders[wd] = folder;
    }

    void readEvents() {
        alignas(inotify_event) char buffer[16384];
        // Collected first and watched after the loop, because watchTree locks the same
        // non-recursive mutex.
        std::vector<std::string> newFolders;
        for (;;) {
            auto length = ::read(fd, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an empty queue ends the loop with -1 instead of
            // stalling the main context.
            if (length <= 0) break;
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                    std::lock_guard lock(mutex);
                    if (auto it = folders.find(event->wd); it != folders.end()) {
                        newFolders.push_back(it->second + "/" + event->name);
                    }
                }
                // Records vary in size: a 16-byte header with a name padded to 16 bytes advances
                // by 32.
                at += sizeof(inotify_event) + event->len;
            }
        }
        for (const auto& folder : newFolders) watchTree(folder);
    }

    static void schedule(const std::shared_ptr<StreamState>& state) {
        // The exchange lets one caller through until the callback runs: with a latency of 0.5 s,
        // events at 0, 0.1 and 0.4 s share the call due at 0.5 s.
        if (state->stopped || state->pending.exchange(true)) return;
        state->queue->asyncAfter(state->latency, [weak = std::weak_ptr<StreamState>(state)] {
            auto alive = weak.lock();
            if (!alive || alive->stopped) return;
            // Cleared before onChange, so a change arriving while it runs schedules another call.
            alive->pending = false;
            alive->onChange();
        });
    }
};

gboolean onReadable(gint, GIOCondition, gpointer data) {
    auto& state = *static_cast<std::shared_ptr<StreamState>*>(data);
    if (state->stopped) return G_SOURCE_REMOVE;
    state->readEvents();
    StreamState::schedule(state);
    return G_SOURCE_CONTINUE;
}

class InotifyStream final : public FileEventStream {
public:
    InotifyStream(std::shared_ptr<StreamState> state, guint source)
        : state_(std::move(state)), source_(source) {}
    ~InotifyStream() override {
        // A callback still waiting on the queue finds this flag when it runs and skips onChange.
        state_->stopped = true;
        // Removing the source drops the main context's reference; the descriptor closes with the
        // last holder.
        g_source_remove(source_);
    }

private:
    std::shared_ptr<StreamState> state_;
    guint source_;
};

}  // namespace

Result<std::unique_ptr<FileEventStream>> InotifyFileEvents::startStream(std::vector<std::string> folders,
                                                                        double latency,
                                                                        std::shared_ptr<DispatchQueue> queue,
                                                                        std::function<void()> onChange) {
    auto state = std::make_shared<StreamState>();
    state->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->fd < 0) return makeError("stream_failed", "inotify is not available");
    state->latency = latency;
    state->queue = std::move(queue);
    state->onChange = std::move(onChange);
    for (const auto& folder : folders) state->watchTree(folder);
    if (state->folders.empty()) return makeError("stream_failed", "None of the folders can be followed");
    // GLib carries a bare pointer, so the reference is boxed on the heap; the destroy function
    // below deletes it when the source goes.
    auto* holder = new std::shared_ptr<StreamState>(state);
    guint source =
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, state->fd, G_IO_IN, &onReadable, holder,
                           [](gpointer data) { delete static_cast<std::shared_ptr<StreamState>*>(data); });
    return std::unique_ptr<FileEventStream>(std::make_unique<InotifyStream>(std::move(state), source));
}

}  // namespace qvt::host
