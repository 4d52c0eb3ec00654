#include "app/IconRefreshDebouncer.h"

#include <utility>

namespace qvt {

IconRefreshDebouncer::IconRefreshDebouncer(DispatchQueue& queue, Flush flush)
    : queue_(queue), flush_(std::move(flush)) {}

void IconRefreshDebouncer::schedule(std::string path) {
    pendingPaths_.insert(std::move(path));
    // The task dies with the debouncer (the ScopedTask cancels it), so `this` is alive when it runs.
    pending_ = queue_.asyncAfter(kDelay, [this] { flushNow(); });
}

void IconRefreshDebouncer::flushNow() {
    pending_.cancel();
    std::set<std::string> paths = std::exchange(pendingPaths_, {});
    if (!paths.empty()) flush_(std::move(paths));
}

}  // namespace qvt
