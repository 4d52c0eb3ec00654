/*
 * Keeps items in a map keyed by service and account and answers with keychain status codes. The
 * copy, add, update and delete calls share one order: noteAccess tells the observer, the lock is
 * taken, a status set by failCalls wins, and only then are the items consulted. noteAccess locks
 * the same non-recursive mutex, so it has to return before the call takes the lock. itemCount and
 * itemData bypass both the observer and the failures, so tests can inspect items while calls are
 * set to fail.
 */
#include "platform/sim/SimKeychain.h"

namespace qvt::sim {

// Reads failures_ without locking, so the caller must already hold mutex_.
std::optional<OSStatus> SimKeychain::failure(Call call) const {
    auto found = failures_.find(call);
    if (found == failures_.end()) return std::nullopt;
    return found->second;
}

KeychainRead SimKeychain::copyGenericPassword(const GenericPasswordItem& item) {
    noteAccess();
    std::lock_guard hold(mutex_);
    if (auto status = failure(Call::copy)) return {*status, {}};
    auto found = items_.find(keyOf(item));
    if (found == items_.end()) return {kKeychainItemNotFound, {}};
    return {kKeychainSuccess, found->second};
}

OSStatus SimKeychain::addGenericPassword(const GenericPasswordItem& item,
                                         const std::vector<std::uint8_t>& data) {
    noteAccess();
    std::lock_guard hold(mutex_);
    if (auto status = failure(Call::add)) return *status;
    // emplace leaves an existing entry alone, so a second add reports a duplicate and the first
    // data stays.
    return items_.emplace(keyOf(item), data).second ? kKeychainSuccess : kKeychainDuplicateItem;
}

OSStatus SimKeychain::updateGenericPassword(const GenericPasswordItem& item,
                                            const std::vector<std::uint8_t>& data) {
    noteAccess();
    std::lock_guard hold(mutex_);
    if (auto status = failure(Call::update)) return *status;
    auto found = items_.find(keyOf(item));
    if (found == items_.end()) return kKeychainItemNotFound;
    found->second = data;
    return kKeychainSuccess;
}

OSStatus SimKeychain::deleteGenericPassword(const GenericPasswordItem& item) {
    noteAccess();
    std::lock_guard hold(mutex_);
    if (auto status = failure(Call::remove)) return *status;
    return items_.erase(keyOf(item)) > 0 ? kKeychainSuccess : kKeychainItemNotFound;
}

void SimKeychain::failCalls(Call call, OSStatus status) {
    std::lock_guard hold(mutex_);
    failures_[call] = status;
}

void SimKeychain::clearFailures() {
    std::lock_guard hold(mutex_);
    failures_.clear();
}

std::size_t SimKeychain::itemCount() const {
    std::lock_guard hold(mutex_);
    return items_.size();
}

std::optional<std::vector<std::uint8_t>> SimKeychain::itemData(const GenericPasswordItem& item) const {
    std::lock_guard hold(mutex_);
    auto found = items_.find(keyOf(item));
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

void SimKeychain::setAccessObserver(std::function<void()> observer) {
    std::lock_guard hold(mutex_);
    observer_ = std::move(observer);
}

void SimKeychain::noteAccess() const {
    std::function<void()> observer;
    {
        std::lock_guard hold(mutex_);
        // Calling a copy after the lock is released lets the observer use itemCount or even
        // replace itself without deadlock.
        observer = observer_;
    }
    if (observer) observer();
}

}  // namespace qvt::sim
