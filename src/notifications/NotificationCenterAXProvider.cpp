/*
 * Reads the banners Notification Center has on screen through the accessibility API and presses
 * their buttons on request. snapshot() walks the process's windows for banner-sized pressable
 * elements, removes wrappers, orders the rest, splits their texts into fields and gives each a
 * content-derived id. Alongside the items it fills elementCache_, which maps those ids to the
 * elements to press. perform() looks an id up there and takes a new snapshot when it is missing.
 * The cache is the state shared between calls: lock_ guards it and is held only for map access,
 * never during accessibility calls.
 */
#include "notifications/NotificationCenterAXProvider.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>

#include "foundation/encoding/UnicodeWhitespace.h"
#include "notifications/NotificationText.h"

namespace qvt {

namespace {

constexpr double kMinBannerWidth = 220;
constexpr double kMinBannerHeight = 44;
// Buttons must be taller than other elements to count as banners: one 300 wide and 50 high is
// refused, while a group of that size is accepted.
constexpr double kMinButtonBannerHeight = 60;
constexpr std::size_t kAXIdBytes = 10;

// Containing as rectangles do: the inner rectangle lies wholly inside, edges included.
bool encloses(const Rect& outer, const Rect& inner) {
    // An outer rectangle without area contains nothing, not even an identical one. Otherwise equal
    // rectangles enclose each other, which arrange() has to allow for.
    if (outer.width() <= 0 || outer.height() <= 0) return false;
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// Larger minY comes first; rows within one point count as the same row and go by minX. This is not
// transitive: with minY of 100, 100.8 and 101.6, neighbours share a row but the outer two do not.
// Passing it to std::sort would be undefined behaviour.
bool comesFirstOnScreen(const Rect& a, const Rect& b) {
    if (std::abs(a.minY() - b.minY()) > 1.0) return a.minY() > b.minY();
    return a.minX() < b.minX();
}

}  // namespace

NotificationCenterAXProvider::NotificationCenterAXProvider(Ports ports) : ports_(std::move(ports)) {}

std::optional<int> NotificationCenterAXProvider::notificationCenterProcess() const {
    for (const auto& app : ports_.workspace.runningApplications())
        if (app.bundleIdentifier == kNotificationCenterBundleId) return app.processIdentifier;
    return std::nullopt;
}

std::vector<NotificationItem> NotificationCenterAXProvider::snapshot() {
    auto pid = notificationCenterProcess();
    // Without permission or a running process the cache is emptied as well, so elements from an
    // earlier snapshot can no longer be pressed by id.
    if (!ports_.accessibility.isProcessTrusted(TrustPrompt::none) || !pid) {
        replaceCache({});
        return {};
    }
    AXElement application = ports_.accessibility.applicationElement(*pid);
    auto windows = axElements(ports_.accessibility.copyAttributeValue(application, kAXWindows));
    // When the window list is unreadable or empty, the search starts from the application element
    // itself.
    if (!windows || windows->empty()) windows = std::vector<AXElement>{application};
    std::vector<Candidate> candidates;
    for (AXElement window : *windows) {
        auto found = collectCandidates(window);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    std::vector<NotificationItem> items;
    std::map<std::string, ElementHandle> cache;
    for (const Candidate& candidate : arrange(std::move(candidates))) {
        auto texts = splitTexts(textsOf(candidate.element));
        // A candidate without any readable text is left out of both the items and the cache.
        if (!texts) continue;
        auto identifier = axString(ports_.accessibility.copyAttributeValue(candidate.element, kAXIdentifier));
        NotificationItem item;
        item.bundleIdentifier = bundleIdentifierFor(candidate.element, texts->appName);
        item.id = accessibilityItemId(item.bundleIdentifier, *texts, identifier.value_or(""));
        item.appName = texts->appName;
        item.title = texts->title;
        item.body = texts->body;
        // This is the moment of reading, not of delivery, so the same banner gets a new timestamp
        // in each snapshot. The id leaves it out for that reason to stay stable.
        item.timestamp = ports_.runtime.wallClockNow();
        item.iconBase64 = iconFor(item.bundleIdentifier, item.appName);
        ElementHandle handle{candidate.element, dismissButton(candidate.element, candidate.frame),
                             groupClearButton(candidate.element),
                             NotificationText::lowercased(item.bundleIdentifier.value_or(item.appName))};
        // Banners with equal ids all remain in the returned list, but the cache keeps the handle
        // of the last one, so an action on that id reaches that banner.
        cache.insert_or_assign(item.id, std::move(handle));
        items.push_back(std::move(item));
    }
    replaceCache(std::move(cache));
    return items;
}

// Searches breadth-first and stops after kMaxTraversalNodes elements, which bounds the work on a
// large tree; anything still queued then is ignored.
std::vector<NotificationCenterAXProvider::Candidate> NotificationCenterAXProvider::collectCandidates(
    AXElement root) {
    std::vector<Candidate> candidates;
    std::deque<AXElement> queue{root};
    for (int taken = 0; taken < kMaxTraversalNodes && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        if (hasPress(element)) {
            auto frame = frameOf(element);
            std::string role = roleOf(element);
            bool isMenu = role == "AXMenuBarItem" || role == "AXMenuItem";
            if (frame && frame->width() >= kMinBannerWidth && frame->height() >= kMinBannerHeight &&
                !isMenu && (role != "AXButton" || frame->height() >= kMinButtonBannerHeight)) {
                candidates.push_back({element, *frame});
            }
        }
        // Children are queued even below an accepted element, so a group and the banners inside it
        // can both be collected. arrange() later keeps the inner ones.
        if (auto children = axElements(ports_.accessibility.copyAttributeValue(element, kAXChildren)))
            queue.insert(queue.end(), children->begin(), children->end());
    }
    return candidates;
}

std::vector<NotificationCenterAXProvider::Candidate> NotificationCenterAXProvider::arrange(
    std::vector<Candidate> candidates) {
    // Smallest area first, so that inner elements are already in `kept` when their wrappers come
    // up. In another order a wrapper could be kept before the banner it contains is seen.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.frame.width() * a.frame.height() < b.frame.width() * b.frame.height();
    });
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        // A 360 by 400 group around a kept 340 by 70 banner is dropped. Equal frames are exempt
        // because encloses() includes edges; without that test the second of two elements with the
        // same frame would be lost.
        bool enclosesKept = std::any_of(kept.begin(), kept.end(), [&](const Candidate& inner) {
            return inner.frame != candidate.frame && encloses(candidate.frame, inner.frame);
        });
        if (!enclosesKept) kept.push_back(candidate);
    }
    // The screen order is not a strict weak ordering (rows within a point of each other chain), so
    // a plain insertion keeps it well defined: each banner moves up past those it comes before.
    std::vector<Candidate> ordered;
    for (const Candidate& candidate : kept) {
        auto position = ordered.end();
        while (position != ordered.begin() && comesFirstOnScreen(candidate.frame, std::prev(position)->frame))
            --position;
        ordered.insert(position, candidate);
    }
    return ordered;
}

// Collects texts breadth-first, and that order matters: splitTexts() assigns application name,
// title and body by position.
std::vector<std::string> NotificationCenterAXProvider::textsOf(AXElement candidate) {
    std::vector<std::string> texts;
    std::deque<AXElement> queue{candidate};
    for (int taken = 0; taken < kMaxTextNodesPerCandidate && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        std::string role = roleOf(element);
        if (role == "AXStaticText" || role == "AXTextField") {
            auto text = axString(ports_.accessibility.copyAttributeValue(element, kAXValue));
            // The title stands in only when the value cannot be read as a string; both can be
            // missing, and then the element adds nothing.
            if (!text) text = axString(ports_.accessibility.copyAttributeValue(element, kAXTitle));
            if (text) texts.push_back(*text);
        }
        if (auto children = axElements(ports_.accessibility.copyAttributeValue(element, kAXChildren)))
            queue.insert(queue.end(), children->begin(), children->end());
    }
    return texts;
}

// Turns the ordered texts into fields. "Mail", a time label, "Ann", "Lunch?", "At noon" gives
// application "Mail", title "Ann" and body "Lunch?\nAt noon". Returns nothing when no text is left
// after trimming.
std::optional<NotificationCenterAXProvider::BannerTexts> NotificationCenterAXProvider::splitTexts(
    const std::vector<std::string>& rawTexts) {
    std::vector<std::string> texts;
    for (const auto& raw : rawTexts) {
        std::string text = trimWhitespaceAndNewlines(raw);
        // Repeats are dropped wherever they occur, so a title equal to the application name
        // disappears and the next text moves up into its place.
        if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
        texts.push_back(std::move(text));
    }
    if (texts.empty()) return std::nullopt;
    BannerTexts banner;
    std::vector<std::string> content;
    for (const auto& text : texts) {
        if (NotificationText::isTimeLabel(text)) {
            if (!banner.timeLabel) banner.timeLabel = text;
        } else {
            content.push_back(text);
        }
    }
    // With nothing but time labels, the first serves as both application name and title and the
    // second, if present, as the body, so the banner is still reported.
    if (content.empty()) {
        banner.appName = banner.title = texts[0];
        banner.body = texts.size() > 1 ? texts[1] : "";
        return banner;
    }
    banner.appName = content[0];
    // A single text serves as both application name and title, with an empty body.
    banner.title = content.size() > 1 ? content[1] : content[0];
    for (std::size_t i = 2; i < content.size(); ++i) banner.body += (i > 2 ? "\n" : "") + content[i];
    return banner;
}

// Derives the id from content, so a later snapshot gives an unchanged banner the same id and
// handleFor() can find it again. The time label is not part of it. Changing the fields, their
// order or the separator changes the ids.
std::string NotificationCenterAXProvider::accessibilityItemId(
    const std::optional<std::string>& bundleIdentifier, const BannerTexts& texts,
    const std::string& axIdentifier) {
    static constexpr char kSeparator[] = "\x1f";
    std::string fields = NotificationText::lowercased(bundleIdentifier.value_or(texts.appName));
    // The separator keeps field boundaries distinct: without it, title "ab" with body "c" would
    // hash the same as title "a" with body "bc".
    for (const std::string* field : {&texts.appName, &texts.title, &texts.body})
        fields += kSeparator + *field;
    if (!axIdentifier.empty()) fields += kSeparator + axIdentifier;
    return "ax_" + NotificationText::sha256Prefix(fields, kAXIdBytes);
}

// NotificationCenterAXProvider: reading single elements, finding buttons, and pressing.
namespace {

constexpr double kMaxDismissButtonSide = 44;
constexpr double kWordScore = 2.0;
constexpr double kIdentifierScore = 1.5;
constexpr double kProximityScore = 1.2;
constexpr double kProximityFalloff = 120;
constexpr std::size_t kMaxIdentifierLength = 128;

bool containsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

std::optional<Rect> NotificationCenterAXProvider::frameOf(AXElement element) {
    auto position = axPoint(ports_.accessibility.copyAttributeValue(element, kAXPosition));
    if (!position) return std::nullopt;
    auto size = axSize(ports_.accessibility.copyAttributeValue(element, kAXSize));
    if (!size) return std::nullopt;
    return Rect{*position, *size};
}

bool NotificationCenterAXProvider::hasPress(AXElement element) {
    auto names = ports_.accessibility.actionNames(element);
    return std::find(names.begin(), names.end(), kAXPress) != names.end();
}

std::string NotificationCenterAXProvider::roleOf(AXElement element) {
    return axString(ports_.accessibility.copyAttributeValue(element, kAXRole)).value_or("");
}

// Finds the most likely close button under the candidate. Words in title, description and
// identifier add up, so "Close" in both of the first two gives 4.0 before the proximity part,
// which is at most 1.2.
std::optional<AXElement> NotificationCenterAXProvider::dismissButton(AXElement candidate,
                                                                     const Rect& reference) {
    auto lowered = [this](AXElement element, const char* attribute) {
        return NotificationText::lowercased(
            axString(ports_.accessibility.copyAttributeValue(element, attribute)).value_or(""));
    };
    std::optional<AXElement> best;
    double bestScore = 0;
    std::deque<AXElement> queue{candidate};
    for (int taken = 0; taken < kMaxDismissSearchNodes && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        if (roleOf(element) != "AXButton") {
            if (auto children = axElements(ports_.accessibility.copyAttributeValue(element, kAXChildren)))
                queue.insert(queue.end(), children->begin(), children->end());
            continue;
        }
        auto frame = frameOf(element);
        // The size limit keeps the banner itself from being chosen: collected candidates are at
        // least 220 points wide, far above 44. Without a frame neither size nor distance can be
        // judged.
        if (!hasPress(element) || !frame || frame->width() > kMaxDismissButtonSide ||
            frame->height() > kMaxDismissButtonSide) {
            continue;
        }
        double score = 0;
        if (containsAny(lowered(element, kAXTitle), {"close", "clear", "remove"})) score += kWordScore;
        if (containsAny(lowered(element, kAXDescription), {"close", "clear", "remove"})) score += kWordScore;
        if (containsAny(lowered(element, kAXIdentifier), {"close", "clear"})) score += kIdentifierScore;
        double distance =
            std::abs(reference.maxX() - frame->maxX()) + std::abs(reference.maxY() - frame->maxY());
        // Clamped at zero so that a distant button loses no points earned by its words: at 240
        // points the term would otherwise be 1.2 - 2 = -0.8.
        score += std::max(0.0, kProximityScore - distance / kProximityFalloff);
        if (!best || score > bestScore) {
            best = element;
            bestScore = score;
        }
    }
    return best;
}

// Returns the first pressable button in breadth-first order whose text contains "clear" or
// "remove"; unlike dismissButton() it neither scores nor checks size. "close" does not count here.
std::optional<AXElement> NotificationCenterAXProvider::groupClearButton(AXElement candidate) {
    std::deque<AXElement> queue{candidate};
    for (int taken = 0; taken < kMaxClearSearchNodes && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        bool isButton = roleOf(element) == "AXButton";
        if (isButton && !hasPress(element)) continue;
        if (isButton) {
            for (const char* attribute : {kAXIdentifier, kAXTitle, kAXDescription}) {
                auto text = axString(ports_.accessibility.copyAttributeValue(element, attribute));
                if (!text) continue;
                if (containsAny(NotificationText::lowercased(*text), {"clear", "remove"})) return element;
                // Reached once an attribute was readable but did not match; the remaining
                // attributes are skipped and the search goes on with the button's children.
                break;
            }
        }
        if (auto children = axElements(ports_.accessibility.copyAttributeValue(element, kAXChildren)))
            queue.insert(queue.end(), children->begin(), children->end());
    }
    return std::nullopt;
}

std::optional<RunningApplication> NotificationCenterAXProvider::runningAppNamed(
    const std::string& name) const {
    // An empty name would otherwise match a running application whose own name is empty.
    if (name.empty()) return std::nullopt;
    for (const auto& app : ports_.workspace.runningApplications())
        if (app.localizedName == name) return app;
    return std::nullopt;
}

// The application by its name among the installed ones, so that a banner of an application that
// has quit still finds it; one running from elsewhere is found among the running ones.
std::optional<std::string> NotificationCenterAXProvider::applicationLocationNamed(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    if (auto installed = ports_.workspace.pathForApplicationNamed(name)) return installed;
    if (auto app = runningAppNamed(name)) return app->bundlePath;
    return std::nullopt;
}

// Tries the element's identifier, then the bundle installed under the application name, then a
// running application of that name. The result feeds both the item's id and its icon, so a change
// in this order can change ids.
std::optional<std::string> NotificationCenterAXProvider::bundleIdentifierFor(AXElement candidate,
                                                                             const std::string& appName) {
    if (auto identifier = axString(ports_.accessibility.copyAttributeValue(candidate, kAXIdentifier))) {
        std::string trimmed = trimWhitespaceAndNewlines(*identifier);
        if (trimmed.find('.') != std::string::npos && trimmed.find(' ') == std::string::npos &&
            !trimmed.starts_with("AX") && NotificationText::clusterCount(trimmed) <= kMaxIdentifierLength) {
            return trimmed;
        }
    }
    if (auto location = applicationLocationNamed(appName)) {
        if (auto bundle = ports_.bundles.bundleAt(*location)) return bundle->identifier;
    }
    if (auto app = runningAppNamed(appName)) return app->bundleIdentifier;
    return std::nullopt;
}

std::optional<std::string> NotificationCenterAXProvider::iconFor(
    const std::optional<std::string>& bundleIdentifier, const std::string& appName) {
    if (!ports_.iconCache) return std::nullopt;
    std::optional<std::string> location;
    if (bundleIdentifier) location = ports_.workspace.pathForApplication(*bundleIdentifier);
    if (!location) location = applicationLocationNamed(appName);
    return location ? ports_.iconCache->iconBase64(*location) : ports_.iconCache->genericAppIconBase64();
}

// The finished map is swapped in under the lock in one step, so a reader sees either the old
// snapshot's handles or the new ones, never a mix.
void NotificationCenterAXProvider::replaceCache(std::map<std::string, ElementHandle> cache) {
    std::lock_guard guard(lock_);
    elementCache_ = std::move(cache);
}

std::optional<NotificationCenterAXProvider::ElementHandle> NotificationCenterAXProvider::handleFor(
    const std::string& id) {
    {
        std::lock_guard guard(lock_);
        // Returned as a copy, so the handle stays usable after another thread replaces the map. A
        // hit is not checked against the screen; if the element is gone, press() reports the
        // failure.
        if (auto it = elementCache_.find(id); it != elementCache_.end()) return it->second;
    }
    (void)snapshot();
    std::lock_guard guard(lock_);
    if (auto it = elementCache_.find(id); it != elementCache_.end()) return it->second;
    return std::nullopt;
}

bool NotificationCenterAXProvider::press(AXElement element) {
    return ports_.accessibility.performAction(element, kAXPress) == kAXErrorSuccess;
}

// dismissAll is handled before the lookup because it ignores `id`. The other actions need a
// handle, and finding one may cost a full snapshot.
bool NotificationCenterAXProvider::perform(AXAction action, const std::string& id) {
    if (action == AXAction::dismissAll) return performOnAll();
    auto handle = handleFor(id);
    if (!handle) return false;
    switch (action) {
        case AXAction::press: return press(handle->pressElement);
        case AXAction::dismiss: return handle->dismissElement && press(*handle->dismissElement);
        case AXAction::dismissStack:
            return handle->stackDismissElement && press(*handle->stackDismissElement);
        case AXAction::dismissAll: break;
    }
    return false;
}

// Presses the dismiss button of every banner cached at the start; banners without one are passed
// over. It takes no snapshot of its own, so an empty cache gives false at once.
bool NotificationCenterAXProvider::performOnAll() {
    std::vector<std::string> ids;
    {
        std::lock_guard guard(lock_);
        for (const auto& entry : elementCache_) ids.push_back(entry.first);
    }
    bool pressedAny = false;
    for (const auto& id : ids) {
        if (!ports_.accessibility.isProcessTrusted(TrustPrompt::none)) continue;
        auto handle = handleFor(id);
        // One successful press is enough for true, even when others fail, and a failure does not
        // stop the loop.
        if (handle && handle->dismissElement && press(*handle->dismissElement)) pressedAny = true;
    }
    return pressedAny;
}

}  // namespace qvt
