// IconRefreshDebouncer: folds a burst of icon changes into one refresh.
//
//   IconRefreshDebouncer debouncer(runtime.mainQueue(), [weak](std::set<std::string> paths) {
//       if (auto self = weak.lock()) self->republishForChangedIcons(paths);
//   });
//   debouncer.schedule("/Applications/Safari.app");   // refresh 0.25 s after the last change
//
// Each change re-arms one pending refresh a quarter of a second later, so changes that arrive
// closer together than that end in a single refresh covering all their paths. The pending refresh
// is a member: destroying the debouncer cancels it. Thread affinity: the queue it was given.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/Runtime.h"

namespace qvt {

class IconRefreshDebouncer {
public:
    static constexpr double kDelay = 0.25;
    using Flush = std::function<void(std::set<std::string> paths)>;

    IconRefreshDebouncer(DispatchQueue& queue, Flush flush);

    void schedule(std::string path);

    const std::set<std::string>& pendingPaths() const { return pendingPaths_; }

private:
    void flushNow();

    DispatchQueue& queue_;
    Flush flush_;
    std::set<std::string> pendingPaths_;
    ScopedTask pending_;
};

}  // namespace qvt
