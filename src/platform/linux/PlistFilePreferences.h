// PlistFilePreferences: preference domains as binary property-list files, one per domain.
//
//   host::PlistFilePreferences prefs(host::PlistFilePreferences::defaultFolder(), log);
//   prefs.setValue(kStandardDefaultsDomain, "quorvantile.settings", PlistValue::data(bytes));
//   prefs.synchronize(kStandardDefaultsDomain);   // the process entry also does this at exit
//
// The domain "com.apple.dock" lives in "<folder>/com.apple.dock.plist". A domain is read from its
// file at first use and then kept in memory: reads never touch the disk again, and changes other
// processes make to the file later are not seen.
//
// Writing: a change is visible to the next read at once and reaches the file (atomically, see
// AtomicFileWriter) at `synchronize`, when the instance is destroyed, and in the background
// `flushDelay` seconds after the first unwritten change, so a crash loses at most that much.
// A value that could not be written (text that is not UTF-8, a date out of range) is refused by
// setValue, so one bad value can never keep a domain from being saved. A background write that
// fails is logged; the change stays pending and the next change, synchronize or destruction
// tries again.
//
// Unreadable files: a file that is not a property-list dictionary reads as an empty domain,
// logged once at error level, and is never overwritten: before the first write to that domain it
// is renamed to "<domain>.plist.corrupt-<UTC time>" beside it. If that rename fails the write
// fails too.
//
// Domain names are checked: empty names, names with "/", "\", "..", NUL or control characters,
// and names longer than 200 bytes are refused ("invalid_domain"; reads see nothing), so no file
// outside the folder is ever read or written. Thread affinity: any thread (one mutex for the
// domains, one for the files).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace qvt::host {

class PlistFilePreferences final : public Preferences {
public:
    // The most one value may take in its file, so that a few of them never fill it (PlistCodec's
    // kMaxBytes) and stop every write of the domain.
    static constexpr std::size_t kMaxValueBytes = 4 * 1024 * 1024;

    struct Options {
        // Seconds from the first unwritten change to its background write; nothing: no background
        // writes, only synchronize and destruction write.
        std::optional<double> flushDelay = 1.0;
    };

    // "$XDG_CONFIG_HOME/quorvantile/preferences", or "~/.config/quorvantile/preferences" when that
    // variable is unset or not an absolute path.
    static std::string defaultFolder();

    PlistFilePreferences(std::string folder, LogSink& log);
    PlistFilePreferences(std::string folder, LogSink& log, Options options);
    // Writes every pending change (failures are logged) and stops the background writer.
    ~PlistFilePreferences() override;
    PlistFilePreferences(const PlistFilePreferences&) = delete;
    PlistFilePreferences& operator=(const PlistFilePreferences&) = delete;

    std::optional<PlistValue> value(std::string_view domain, std::string_view key) const override;
    Result<void> setValue(std::string_view domain, std::string_view key, PlistValue value) override;
    Result<void> removeValue(std::string_view domain, std::string_view key) override;
    std::vector<std::string> keys(std::string_view domain) const override;
    Result<void> synchronize(std::string_view domain) override;
    // Without a background writer (no flushDelay), waits are never started: the answer is false.
    bool notifyWhenDurable(std::function<void(Result<void>)> done) override;

    // The file of a domain (whether or not it exists), or nothing for a refused name.
    std::optional<std::string> pathFor(std::string_view domain) const;
    // Domains with changes not yet written.
    std::vector<std::string> pendingDomains() const;

private:
    struct Domain {
        PlistValue::Dictionary values;
        std::uint64_t generation = 0;       // counts changes
        std::uint64_t savedGeneration = 0;  // the generation the file holds
        bool isUnreadable = false;          // the file must be set aside before the first write
        std::optional<Error> lastFailure;   // of the latest write, until one succeeds
    };
    struct Waiter {
        std::map<std::string, std::uint64_t, std::less<>> generations;  // what must be saved, per domain
        std::function<void(Result<void>)> done;
    };

    static Result<void> checkDomain(std::string_view domain);
    Domain& loaded(std::string_view domain) const;  // with mutex_ held
    void markChanged(Domain& domain);               // with mutex_ held
    Result<void> write(const std::string& domain);
    Result<void> setAside(const std::string& domain, const std::string& path);
    void writeAllPending();
    void runFlusher();
    // Waiters whose changes are saved, or whose domain's write failed; with mutex_ held.
    std::vector<std::pair<Waiter, Result<void>>> takeSettledWaiters();

    const std::string folder_;
    Logger log_;
    const Options options_;

    mutable std::mutex mutex_;  // guards domains_, flushDue_, isStopping_
    mutable std::map<std::string, Domain, std::less<>> domains_;
    std::condition_variable flushWanted_;
    std::optional<std::int64_t> flushDue_;  // monotonic microseconds
    bool isStopping_ = false;
    std::vector<Waiter> waiters_;

    std::mutex fileMutex_;  // serialises file writes, so a later snapshot always lands last
    std::thread flusher_;
};

}  // namespace qvt::host
