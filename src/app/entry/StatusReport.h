// StatusReport: the running shell's state as one JSON object in a file, for the scripts and tests
// that drive the shell from outside (`--status-file`).
//
//   StatusReport status(options.statusFilePath);
//   status.set("state", "running");
//   status.append("automation", message);
//
// The file is rewritten whole on every change, beside its path and then renamed into place, so a
// reader polling it always sees a complete object. Times are seconds on the monotonic clock
// (CLOCK_MONOTONIC), which other processes on the machine can read as well. Without a path the
// report keeps nothing and writes nothing. A failed write is logged and the shell goes on.
// Thread affinity: main queue only.
#pragma once

#include <optional>
#include <string>

#include "foundation/json/JSONValue.h"
#include "platform/Log.h"
#include "platform/PlistValue.h"

namespace qvt {

class StatusReport {
public:
    StatusReport(std::optional<std::string> path, LogSink& log);

    bool isEnabled() const { return path_.has_value(); }
    void set(const std::string& key, JSONValue value);
    // Appends to the array under the key, making it when needed.
    void append(const std::string& key, JSONValue value);

    // Seconds on CLOCK_MONOTONIC.
    static double monotonicNow();
    // A property-list value as JSON: numbers of either kind as numbers, data as its byte count.
    static JSONValue toJSON(const PlistValue& value);

private:
    void write();

    std::optional<std::string> path_;
    Logger logger_;
    JSONValue::Object contents_;
};

}  // namespace qvt
