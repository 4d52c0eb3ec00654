/*
 * Keeps preferences domains in memory, backed by one binary property list file per domain. A
 * domain is read on first use; changes raise its generation, a write records the generation it
 * saved, and the domain is pending while the two differ. Writes come from synchronize, the
 * optional flusher thread and the destructor. fileMutex_ puts writes in sequence and is taken
 * before mutex_, which guards the domains, waiters and flush time and is released while a file is
 * written.
 */
#include "platform/linux/PlistFilePreferences.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/linux/AtomicFileWriter.h"
#include "platform/plist/PlistCodec.h"

namespace qvt::host {

namespace {

namespace fs = std::filesystem;

// With ".plist" added, a file name has at most 206 bytes, below the usual Linux limit of 255.
constexpr std::size_t kMaxDomainLength = 200;

// The steady clock keeps flush times unaffected by changes to the system's date.
std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An unset or empty HOME falls back to the password database, then to the root folder. The entry's
// strings live in the local buffer, so the result must be a copy.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

// A relative XDG_CONFIG_HOME is ignored, as the XDG convention asks, and so is an empty one.
std::string PlistFilePreferences::defaultFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base =
        configHome && configHome[0] == '/' ? std::string(configHome) : homeFolder() + "/.config";
    return base + "/quorvantile/preferences";
}

PlistFilePreferences::PlistFilePreferences(std::string folder, LogSink& log)
    : PlistFilePreferences(std::move(folder), log, Options{}) {}

PlistFilePreferences::PlistFilePreferences(std::string folder, LogSink& log, Options options)
    : folder_(std::move(folder)), log_(log, "Preferences"), options_(options) {
    // Without a delay there is no thread, and changes stay in memory until synchronize or the
    // destructor writes them.
    if (options_.flushDelay) flusher_ = std::thread([this] { runFlusher(); });
}

PlistFilePreferences::~PlistFilePreferences() {
    {
        // Setting the flag under the lock keeps the flusher from missing the wake-up between its
        // check and its wait.
        std::lock_guard lock(mutex_);
        isStopping_ = true;
        flushWanted_.notify_all();
    }
    if (flusher_.joinable()) flusher_.join();
    // Runs after the join and without mutex_, which the writing takes itself.
    writeAllPending();
}

Result<void> PlistFilePreferences::checkDomain(std::string_view domain) {
    bool hasControl = false;
    // Read as unsigned, the bytes of a UTF-8 name are 0x80 or more; as negative signed values they
    // would count as control characters.
    for (unsigned char c : domain) hasControl = hasControl || c < 0x20 || c == 0x7F;
    // The name becomes a file name in pathFor, where a separator or ".." could lead out of the
    // folder: "a/b" is refused, "com.example.app" passes.
    if (domain.empty() || domain.size() > kMaxDomainLength || hasControl ||
        domain.find_first_of("/\\") != std::string_view::npos ||
        domain.find("..") != std::string_view::npos) {
        return makeError("invalid_domain", "Not a preferences domain name: \"" + std::string(domain) + "\"");
    }
    return {};
}

std::optional<std::string> PlistFilePreferences::pathFor(std::string_view domain) const {
    if (!checkDomain(domain)) return std::nullopt;
    return folder_ + "/" + std::string(domain) + ".plist";
}

// The caller holds mutex_ and has checked the name, since the path is dereferenced
// unconditionally. The entry stays cached even when the file is missing or unreadable, so the file
// is read once and later edits to it by others go unseen.
PlistFilePreferences::Domain& PlistFilePreferences::loaded(std::string_view name) const {
    if (auto it = domains_.find(name); it != domains_.end()) return it->second;
    Domain& domain = domains_[std::string(name)];
    std::string path = *pathFor(name);
    auto contents = PlistCodec::readFile(path);
    if (contents && contents->asDictionary()) {
        domain.values = std::move(*contents->asDictionary());
    } else if (!contents && contents.error().code == "not_found") {
        // A domain no one has written yet.
    } else {
        domain.isUnreadable = true;
        std::string reason = contents ? "it does not hold a dictionary" : contents.error().message;
        log_.error("Unreadable preferences file " + path + " (" + reason +
                   "); the domain reads as empty and the file will be kept aside before the next write");
    }
    return domain;
}

// The caller holds mutex_.
void PlistFilePreferences::markChanged(Domain& domain) {
    ++domain.generation;
    // A flush already due is not put off by further changes: with a 2 s delay, changes at 0, 1 and
    // 1.9 s are written together at about 2 s.
    if (options_.flushDelay && !flushDue_) {
        flushDue_ = nowMicros() + std::llround(std::max(0.0, *options_.flushDelay) * 1e6);
        flushWanted_.notify_all();
    }
}

std::optional<PlistValue> PlistFilePreferences::value(std::string_view domain, std::string_view key) const {
    if (!checkDomain(domain)) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Domain& values = loaded(domain);
    auto it = values.values.find(std::string(key));
    if (it == values.values.end()) return std::nullopt;
    // Returned as a copy, because the stored value may change once the lock is released.
    return it->second;
}

Result<void> PlistFilePreferences::setValue(std::string_view domain, std::string_view key, PlistValue value) {
    QVT_TRY(checkDomain(domain));
    // A value the file cannot hold is refused now rather than failing every later write.
    PlistValue::Dictionary probe;
    // The key goes into the trial as well, since it must be encodable too. Encoding before the
    // lock is taken keeps other callers from waiting on it.
    probe.emplace(std::string(key), value);
    auto encoded = PlistCodec::encode(PlistValue(std::move(probe)), PlistFormat::binary);
    if (!encoded) return encoded.error();
    // One value that could fill the file would make every later write of the domain fail.
    if (encoded->size() > kMaxValueBytes) {
        return makeError("too_large", "A value of " + std::to_string(encoded->size()) +
                                          " bytes is more than one preferences value may hold");
    }
    std::lock_guard lock(mutex_);
    Domain& values = loaded(domain);
    auto it = values.values.find(std::string(key));
    // Setting an equal value leaves the generation alone and so causes no write.
    if (it != values.values.end() && it->second == value) return {};
    values.values.insert_or_assign(std::string(key), std::move(value));
    markChanged(values);
    return {};
}

Result<void> PlistFilePreferences::removeValue(std::string_view domain, std::string_view key) {
    QVT_TRY(checkDomain(domain));
    std::lock_guard lock(mutex_);
    Domain& values = loaded(domain);
    if (values.values.erase(std::string(key)) > 0) markChanged(values);
    return {};
}

std::vector<std::string> PlistFilePreferences::keys(std::string_view domain) const {
    std::vector<std::string> result;
    if (!checkDomain(domain)) return result;
    std::lock_guard lock(mutex_);
    for (const auto& [key, _] : loaded(domain).values) result.push_back(key);
    return result;
}

// Writes on the calling thread without waiting for the flush delay; a domain with nothing pending
// succeeds at once.
Result<void> PlistFilePreferences::synchronize(std::string_view domain) {
    QVT_TRY(checkDomain(domain));
    return write(std::string(domain));
}

std::vector<std::string> PlistFilePreferences::pendingDomains() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& [name, domain] : domains_) {
        if (domain.generation != domain.savedGeneration) result.push_back(name);
    }
    return result;
}

// Copies the domain under mutex_, then encodes and writes the copy without it, so reads and
// changes can go on meanwhile. fileMutex_ is held throughout, which keeps an older copy from
// replacing a newer file. On failure the saved generation stays behind and the domain remains
// pending. The caller must hold neither mutex.
Result<void> PlistFilePreferences::write(const std::string& name) {
    std::lock_guard fileLock(fileMutex_);
    PlistValue::Dictionary snapshot;
    std::uint64_t generation = 0;
    bool isUnreadable = false;
    {
        std::lock_guard lock(mutex_);
        auto it = domains_.find(name);
        if (it == domains_.end() || it->second.generation == it->second.savedGeneration) return {};
        snapshot = it->second.values;
        generation = it->second.generation;
        isUnreadable = it->second.isUnreadable;
    }
    std::string path = *pathFor(name);
    if (isUnreadable) {
        // Moved away before the new file is written; if that fails the write stops here, so the
        // unreadable contents are not overwritten.
        QVT_TRY(setAside(name, path));
        std::lock_guard lock(mutex_);
        // Cleared at once, so a retry after a failed write does not set the file aside again. The
        // lookup cannot miss, as entries are never erased.
        domains_.find(name)->second.isUnreadable = false;
    }
    auto bytes = PlistCodec::encode(PlistValue(std::move(snapshot)), PlistFormat::binary);
    if (!bytes) return bytes.error();
    if (bytes->size() > PlistCodec::kMaxBytes) {
        return makeError("too_large",
                         "Preferences domain " + name + " is larger than a file may be read back");
    }
    QVT_TRY(AtomicFileWriter::write(path, *bytes));
    std::lock_guard lock(mutex_);
    Domain& domain = domains_.find(name)->second;
    domain.lastFailure.reset();
    // Records the copy's generation, not the current one: if 5 was copied and a change made it 6
    // during the write, 5 is saved and the domain is still pending.
    domain.savedGeneration = std::max(domain.savedGeneration, generation);
    return {};
}

Result<void> PlistFilePreferences::setAside(const std::string& name, const std::string& path) {
    const std::string aside = AtomicFileWriter::asidePathFor(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        if (errno == ENOENT) return {};  // gone already: nothing left to keep
        return makeError("io_error", "Cannot keep the unreadable preferences file " + path +
                                         " aside: " + std::strerror(errno));
    }
    log_.info("Kept the unreadable preferences file of " + name + " at " + aside);
    return {};
}

// A failure does not stop the other domains; it is kept for takeSettledWaiters to report. No new
// flush time is set here, so a failed domain waits for the next flush, synchronize or the
// destructor.
void PlistFilePreferences::writeAllPending() {
    for (const auto& name : pendingDomains()) {
        if (auto written = write(name); !written) {
            log_.error("Failed to write preferences domain " + name + ": " + written.error().message);
            std::lock_guard lock(mutex_);
            domains_.find(name)->second.lastFailure = written.error();
        }
    }
}

// False means done will not be called, because there is no flusher or nothing is pending. After
// true, done runs on the flusher thread.
bool PlistFilePreferences::notifyWhenDurable(std::function<void(Result<void>)> done) {
    if (!options_.flushDelay) return false;
    std::lock_guard lock(mutex_);
    Waiter waiter{{}, std::move(done)};
    for (const auto& [name, domain] : domains_) {
        // Noting today's generations means that changes made later do not prolong the wait.
        if (domain.generation != domain.savedGeneration) waiter.generations.emplace(name, domain.generation);
    }
    if (waiter.generations.empty()) return false;
    waiters_.push_back(std::move(waiter));
    // Brings the flush forward instead of waiting out the delay.
    flushDue_ = nowMicros();
    flushWanted_.notify_all();
    return true;
}

// The caller holds mutex_. A waiter is settled once its noted domains have each been saved far
// enough or have failed. Waiting for generation 3, a domain saved at 4 counts as done; one saved
// at 2 with no failure keeps the waiter in the list. With several failures, the last one visited
// is reported.
std::vector<std::pair<PlistFilePreferences::Waiter, Result<void>>> PlistFilePreferences::takeSettledWaiters() {
    std::vector<std::pair<Waiter, Result<void>>> settled;
    std::erase_if(waiters_, [&](Waiter& waiter) {
        Result<void> outcome;
        for (const auto& [name, generation] : waiter.generations) {
            const Domain& domain = domains_.find(name)->second;
            if (domain.savedGeneration >= generation) continue;
            if (!domain.lastFailure) return false;
            outcome = *domain.lastFailure;
        }
        settled.emplace_back(std::move(waiter), std::move(outcome));
        return true;
    });
    return settled;
}

// Sleeps until a flush is due, writes, then tells the waiters. The conditions are checked afresh
// after each wake-up, so spurious ones do no harm and a flush time moved forward takes effect.
void PlistFilePreferences::runFlusher() {
    std::unique_lock lock(mutex_);
    while (!isStopping_) {
        if (!flushDue_) {
            flushWanted_.wait(lock);
            continue;
        }
        std::int64_t wait = *flushDue_ - nowMicros();
        if (wait > 0) {
            flushWanted_.wait_for(lock, std::chrono::microseconds(wait));
            continue;
        }
        // Cleared before unlocking, so a change made during the write sets a new flush time
        // instead of being taken as covered.
        flushDue_.reset();
        lock.unlock();
        writeAllPending();
        lock.lock();
        auto settled = takeSettledWaiters();
        lock.unlock();
        // Called without the lock, so a callback may use these preferences again without deadlock.
        for (auto& [waiter, outcome] : settled) waiter.done(std::move(outcome));
        lock.lock();
    }
}

}  // namespace qvt::host
