/*
 * Remembers the last failure of each engine under a mutex, so that a repeat can be told from news.
 */
#include "search/web/EngineFailureLog.h"

namespace qvt {

bool EngineFailureLog::isNew(WebSearchEngine engine, std::string_view reason) {
    const double now = runtime_.monotonicNow();
    std::lock_guard hold(mutex_);
    auto found = last_.find(engine);
    // A repeat leaves the stored time alone, so a constant failure counts as new again every 60
    // seconds.
    if (found != last_.end() && found->second.reason == reason &&
        now - found->second.firstLoggedAt < kQuietSeconds) {
        return false;
    }
    last_[engine] = LastFailure{std::string(reason), now};
    return true;
}

void EngineFailureLog::answered(WebSearchEngine engine) {
    std::lock_guard hold(mutex_);
    last_.erase(engine);
}

}  // namespace qvt
