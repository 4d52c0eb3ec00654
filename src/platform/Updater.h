// Updater: the update framework's standard updater, as the program uses it.
//
//   std::unique_ptr<Updater> updater = makeUpdater();   // started when made
//   updater->checkForUpdatesInBackground();              // returns at once
//
// Everything about an update (feed, download, verification, what the user is shown) belongs to the
// updater and its configuration; the program only asks for a background check and reads nothing
// back. Adapters: a recorder on the simulated Mac, and on the host a minimal appcast check over
// libcurl, run on a queue of its own. Thread affinity: call from the main queue; the check itself
// never blocks the caller.
#pragma once

#include <string>

namespace qvt {

class Updater {
public:
    virtual ~Updater() = default;
    virtual void checkForUpdatesInBackground() = 0;
};

// What one check found, for adapters that report it.
struct UpdateCheckOutcome {
    enum class Kind { upToDate, updateAvailable, failed };
    Kind kind = Kind::failed;
    std::string latestVersion;  // the feed's newest version, when it could be read
    std::string error;          // "http_status 404", "timed_out", "malformed_feed", ...

    bool operator==(const UpdateCheckOutcome&) const = default;
};

}  // namespace qvt
