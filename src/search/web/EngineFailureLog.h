// EngineFailureLog: decides which engine failures are worth an error line.
//
//   EngineFailureLog failures(runtime);
//   if (failures.isNew(WebSearchEngine::google, "request_failed")) logger.error(line);
//   else logger.debug(line);
//   failures.answered(WebSearchEngine::google);   // the engine works again
//
// Offline, every query fails on every engine the same way, and a search box asks a new query with
// each key typed. The first failure of an engine is an error; the same failure again within
// kQuietSeconds, while the engine has not answered in between, is only a repeat. A different
// failure, a failure after the engine answered, or one after the quiet time is new again.
//
// Thread affinity: any thread; the state is guarded by its own mutex.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Runtime.h"
#include "search/web/WebSearchRequests.h"

namespace qvt {

class EngineFailureLog {
public:
    static constexpr double kQuietSeconds = 60.0;

    explicit EngineFailureLog(Runtime& runtime) : runtime_(runtime) {}

    // True when this failure of the engine is not a repeat of its last one; it becomes the last one.
    bool isNew(WebSearchEngine engine, std::string_view reason);
    // The engine answered: its next failure is new whatever it is.
    void answered(WebSearchEngine engine);

private:
    struct LastFailure {
        std::string reason;
        double firstLoggedAt = 0;
    };

    Runtime& runtime_;
    std::mutex mutex_;
    std::map<WebSearchEngine, LastFailure> last_;
};

}  // namespace qvt
