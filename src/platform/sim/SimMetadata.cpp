/*
 * Answers metadata queries from an in-memory list of items. For a one-time query, the text is
 * parsed into a predicate, and execute copies the matching items into the query. A live query
 * registers itself on start; adding or clearing items then posts a delivery to the notification
 * queue, which reads the list afresh and calls the query's handler. One mutex guards the items and
 * the recorded requests, and another guards the registry of live queries. The two are never held
 * together, and neither is held while a handler runs, so handlers may call back into the index or
 * stop a query.
 */
#include "platform/sim/SimMetadata.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace qvt::sim {

namespace {

using Predicate = std::function<bool(const SimMetadata::Item&)>;

// Folds byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative char values other than EOF.
std::string folded(std::string text, bool caseInsensitive) {
    if (caseInsensitive) {
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// "*" matches any run of characters.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == '*') {
        // Tries each possible length for the star, including zero and the whole rest. For "*.app"
        // against "Safari.app", the attempts fail until i is 6, where ".app" matches the remaining
        // text.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (wildcardMatch(pattern.substr(1), text.substr(i))) return true;
        }
        return false;
    }
    return !text.empty() && pattern.front() == text.front() &&
           wildcardMatch(pattern.substr(1), text.substr(1));
}

// Recursive descent over the query text, with one method per precedence level: "||" loosest, then
// "&&", then parentheses and comparisons. An empty optional means a syntax error and is passed up
// unchanged. The predicates own copies of their strings, so they stay usable after the parser and
// its text view are gone.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Predicate> parse() {
        auto predicate = parseOr();
        skipSpace();
        // Leftover text is an error too: "a == 'x' b" parses its first comparison but is rejected
        // because the end was not reached.
        if (!predicate || at_ != text_.size()) return std::nullopt;
        return predicate;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Consumes the token only on a match, though leading space is skipped either way. Callers can
    // therefore try one token after another at the same place.
    bool take(std::string_view token) {
        skipSpace();
        if (text_.substr(at_, token.size()) != token) return false;
        at_ += token.size();
        return true;
    }
    std::optional<Predicate> parseOr() {
        auto left = parseAnd();
        while (left && take("||")) {
            auto right = parseAnd();
            if (!right) return std::nullopt;
            // Captures copies of both sides before left is overwritten, so a chain nests to the
            // left: a || b || c becomes (a || b) || c.
            left = [l = *left, r = *right](const auto& item) { return l(item) || r(item); };
        }
        return left;
    }
    // Binds tighter than parseOr, since each side of "||" is a whole chain of "&&": a || b && c
    // means a || (b && c).
    std::optional<Predicate> parseAnd() {
        auto left = parseFactor();
        while (left && take("&&")) {
            auto right = parseFactor();
            if (!right) return std::nullopt;
            left = [l = *left, r = *right](const auto& item) { return l(item) && r(item); };
        }
        return left;
    }
    std::optional<Predicate> parseFactor() {
        if (take("(")) {
            auto inner = parseOr();
            if (!inner || !take(")")) return std::nullopt;
            return inner;
        }
        return parseComparison();
    }
    std::optional<std::string> parseQuoted() {
        if (!take("'")) return std::nullopt;
        std::string value;
        while (at_ < text_.size() && text_[at_] != '\'') {
            // A backslash is dropped and the character after it is taken as it is, so 'it\'s'
            // yields it's instead of ending at the inner quote.
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
            value += text_[at_++];
        }
        // The text ran out before the closing quote, which makes the whole query unusable.
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return value;
    }
    std::optional<Predicate> parseComparison() {
        skipSpace();
        auto start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            ++at_;
        std::string attribute(text_.substr(start, at_ - start));
        if (attribute.empty()) return std::nullopt;
        bool negated = take("!=");
        if (!negated && !take("==")) return std::nullopt;
        auto pattern = parseQuoted();
        if (!pattern) return std::nullopt;
        bool caseInsensitive = false;
        // Modifiers must follow the closing quote directly, as in 'safari*'cd. Only c changes the
        // comparison; d and w are accepted without effect, and any other letter rejects the text.
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) {
            char modifier = text_[at_++];
            if (modifier == 'c')
                caseInsensitive = true;
            else if (modifier != 'd' && modifier != 'w')
                return std::nullopt;
        }
        // The pattern is folded once here, and each value is folded the same way at match time, so
        // both sides are compared in the same form.
        auto wanted = folded(*pattern, caseInsensitive);
        return [attribute, wanted, caseInsensitive, negated](const SimMetadata::Item& item) {
            auto it = item.find(attribute);
            bool matched = false;
            if (it != item.end()) {
                if (auto* s = std::get_if<std::string>(&it->second)) {
                    matched = wildcardMatch(wanted, folded(*s, caseInsensitive));
                } else if (auto* list = std::get_if<std::vector<std::string>>(&it->second)) {
                    for (const auto& member : *list)
                        matched = matched || wildcardMatch(wanted, folded(member, caseInsensitive));
                }
            }
            // Negation applies to the final result. With "!=", an item that lacks the attribute
            // matches, and a list matches only when none of its members fits the pattern.
            return matched != negated;
        };
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// No scopes means no limit. Otherwise an item must lie strictly below a folder: "/Applications"
// takes in "/Applications/Safari.app" but neither itself nor "/Applications2/X.app", because the
// character after the prefix must be a slash. Folders are therefore expected without a trailing
// slash. An item without a path passes only with no scopes or a computer-wide one.
bool inScopes(const SimMetadata::Item& item, const std::vector<MetadataScope>& scopes) {
    if (scopes.empty()) return true;
    auto it = item.find(kMDItemPath);
    const std::string* path = it == item.end() ? nullptr : std::get_if<std::string>(&it->second);
    for (const auto& scope : scopes) {
        if (scope.isComputerIndexed) return true;
        if (path && path->size() > scope.folder.size() && path->starts_with(scope.folder) &&
            (*path)[scope.folder.size()] == '/')
            return true;
    }
    return false;
}

}  // namespace

// Holds its own copies of the matching items, so later changes to the index do not show until
// execute runs again. It refers back to the index, which must outlive it.
class SimMetadata::Query final : public MetadataQuery {
public:
    Query(SimMetadata& owner, Predicate predicate) : owner_(owner), predicate_(std::move(predicate)) {}

    void setSearchScopes(std::vector<MetadataScope> scopes) override { scopes_ = std::move(scopes); }
    bool execute() override {
        std::lock_guard lock(owner_.mutex_);
        // Recorded before the failure check, so lastScopes also shows what a failed execution
        // asked for. A failure leaves the earlier results in place.
        owner_.lastScopes_ = scopes_;
        if (owner_.failing_) return false;
        results_.clear();
        for (const auto& item : owner_.items_) {
            if (inScopes(item, scopes_) && predicate_(item)) results_.push_back(item);
        }
        return true;
    }
    std::size_t resultCount() const override { return results_.size(); }
    std::optional<MetadataValue> attribute(std::size_t index, const std::string& name) const override {
        if (index >= results_.size()) return std::nullopt;
        auto it = results_[index].find(name);
        if (it == results_[index].end()) return std::nullopt;
        return it->second;
    }

private:
    SimMetadata& owner_;
    Predicate predicate_;
    std::vector<MetadataScope> scopes_;
    std::vector<Item> results_;
};

// Records the text before parsing it, so queryTexts also lists texts that turn out unusable; those
// answer with a null pointer.
std::unique_ptr<MetadataQuery> SimMetadata::createQuery(const std::string& queryText) {
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(queryText);
    }
    auto predicate = Parser(queryText).parse();
    if (!predicate) return nullptr;
    return std::make_unique<Query>(*this, std::move(*predicate));
}

// The inner block releases the mutex before notifying, because notifyLiveQueries locks the same
// non-recursive mutex again.
void SimMetadata::addItem(Item item) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    notifyLiveQueries();
}

// Removing "/A/B" takes out "/A/B" and "/A/B/c" but keeps "/A/Bc", since a longer path must
// continue with a slash. Items without a string path stay.
void SimMetadata::removeItemsAt(const std::string& path) {
    std::lock_guard lock(mutex_);
    std::erase_if(items_, [&](const Item& item) {
        auto it = item.find(kMDItemPath);
        const std::string* itemPath = it == item.end() ? nullptr : std::get_if<std::string>(&it->second);
        return itemPath &&
               (*itemPath == path || (itemPath->starts_with(path) && itemPath->size() > path.size() &&
                                      (*itemPath)[path.size()] == '/'));
    });
}

SimMetadata::Item SimMetadata::applicationItem(const std::string& path, const std::string& bundleIdentifier,
                                               const std::string& displayName) {
    // The file name is what follows the last slash: "/Applications/Safari.app" gives "Safari.app".
    // A path without a slash is used whole.
    auto slash = path.find_last_of('/');
    return {
        {kMDItemPath, path},
        {kMDItemFSName, slash == std::string::npos ? path : path.substr(slash + 1)},
        {kMDItemDisplayName, displayName},
        {kMDItemCFBundleIdentifier, bundleIdentifier},
        {kMDItemContentType, std::string("com.apple.application-bundle")},
        {kMDItemContentTypeTree,
         std::vector<std::string>{"com.apple.application-bundle", "com.apple.application", "com.apple.bundle",
                                  "com.apple.package", "public.directory", "public.item"}}};
}

void SimMetadata::clearItems() {
    {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    notifyLiveQueries();
}

// A live query over folders for every item with a name, as the file manager's live query asks.
class SimMetadata::LiveQuery final : public LiveMetadataQuery {
public:
    LiveQuery(SimMetadata& owner, std::vector<std::string> folders)
        : owner_(owner), registry_(owner.live_), folders_(std::move(folders)) {}
    // stop touches only the registry, which this query co-owns, and not the index. It can
    // therefore run after the index is gone, and repeated calls do no harm.
    ~LiveQuery() override { stop(); }

    void start(std::function<void(LiveQueryNotification)> onNotification) override {
        // Starting works once; the flag stays set after stop, so a stopped query cannot be started
        // again.
        if (started_) return;
        started_ = true;
        handler_ = std::move(onNotification);
        {
            std::lock_guard lock(registry_->mutex);
            // Registration has to come before the notification, which posts nothing while the
            // registry is empty.
            registry_->queries.push_back(this);
        }
        owner_.notifyLiveQueries();
    }
    void disableUpdates() override { updatesEnabled_ = false; }
    void enableUpdates() override { updatesEnabled_ = true; }
    std::vector<MetadataAttributes> results() const override { return results_; }
    void stop() override {
        std::lock_guard lock(registry_->mutex);
        std::erase(registry_->queries, this);
        handler_ = nullptr;
    }

    // Results are refreshed before the handler runs, so it reads the current items. The first
    // delivery reports the end of gathering, even with no items, and later ones report updates.
    // While updates are disabled, a delivery changes nothing and does not count as the first.
    void deliver() {
        if (!handler_ || !updatesEnabled_) return;
        results_ = owner_.liveResults(folders_);
        auto notification =
            gathered_ ? LiveQueryNotification::didUpdate : LiveQueryNotification::didFinishGathering;
        gathered_ = true;
        // Calls a copy because the handler may call stop, which clears handler_ and would destroy
        // the function while it is running.
        auto handler = handler_;
        handler(notification);
    }

private:
    SimMetadata& owner_;
    std::shared_ptr<LiveRegistry> registry_;
    std::vector<std::string> folders_;
    std::function<void(LiveQueryNotification)> handler_;
    std::vector<MetadataAttributes> results_;
    bool started_ = false;
    bool gathered_ = false;
    bool updatesEnabled_ = true;
};

std::unique_ptr<LiveMetadataQuery> SimMetadata::createLiveQuery(std::vector<std::string> folders) {
    return std::make_unique<LiveQuery>(*this, std::move(folders));
}

// Returns the items that have a file name and lie in the folders; an empty folder list covers the
// whole index.
std::vector<SimMetadata::Item> SimMetadata::liveResults(const std::vector<std::string>& folders) const {
    std::vector<MetadataScope> scopes;
    for (const auto& folder : folders) scopes.push_back(MetadataScope::path(folder));
    std::lock_guard lock(mutex_);
    std::vector<Item> results;
    for (const auto& item : items_) {
        if (item.contains(kMDItemFSName) && inScopes(item, scopes)) results.push_back(item);
    }
    return results;
}

void SimMetadata::setNotificationQueue(DispatchQueue* queue) {
    std::lock_guard lock(mutex_);
    notificationQueue_ = queue;
}

// Each change posts its own delivery, and starting one live query also brings an update to those
// that have already gathered. The queue pointer is copied under the lock so that async is called
// without holding it.
void SimMetadata::notifyLiveQueries() {
    DispatchQueue* queue = nullptr;
    {
        std::lock_guard lock(live_->mutex);
        if (live_->queries.empty()) return;
    }
    {
        std::lock_guard lock(mutex_);
        queue = notificationQueue_;
    }
    if (queue) queue->async([this] { deliverLiveNotifications(); });
}

void SimMetadata::deliverLiveNotifications() {
    std::vector<LiveQuery*> queries;
    {
        std::lock_guard lock(live_->mutex);
        // Works on a copy, since handlers may start or stop queries and so change the registry
        // during the loop. A query started meanwhile is not in this round; its start posts another
        // delivery when a queue is set.
        queries = live_->queries;
    }
    for (auto* query : queries) {
        bool stillLive = false;
        {
            std::lock_guard lock(live_->mutex);
            // An earlier handler in this round may have stopped or destroyed this query, so its
            // address is looked up again before the pointer is used.
            stillLive =
                std::find(live_->queries.begin(), live_->queries.end(), query) != live_->queries.end();
        }
        if (stillLive) query->deliver();
    }
}

int SimMetadata::liveQueryCount() const {
    std::lock_guard lock(live_->mutex);
    return static_cast<int>(live_->queries.size());
}

void SimMetadata::failQueries(bool fail) {
    std::lock_guard lock(mutex_);
    failing_ = fail;
}

std::vector<std::string> SimMetadata::queryTexts() const {
    std::lock_guard lock(mutex_);
    return texts_;
}

std::vector<MetadataScope> SimMetadata::lastScopes() const {
    std::lock_guard lock(mutex_);
    return lastScopes_;
}

}  // namespace qvt::sim
