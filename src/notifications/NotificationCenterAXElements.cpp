// NotificationCenterAXProvider: reading single elements, finding buttons, and pressing.
#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>

#include "foundation/encoding/UnicodeWhitespace.h"
#include "notifications/NotificationCenterAXProvider.h"
#include "notifications/NotificationText.h"

namespace qvt {

namespace {

constexpr double kMaxDismissButtonSide = 44;
constexpr double kWordScore = 2.0;
constexpr double kIdentifierScore = 1.5;
// The proximity part of a button's score starts at 1.2 and loses 1 for every 120 points of
// distance, so it reaches zero at 144 points. It stays below the 1.5 and 2.0 given for matching
// words, so position alone cannot outrank a button with a matching word.
constexpr double kProximityScore = 1.2;
constexpr double kProximityFalloff = 120;
constexpr std::size_t kMaxIdentifierLength = 128;

// A case-sensitive substring search: callers lowercase the text first, and a word inside a longer
// one also counts.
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

// Walks breadth-first from the candidate and returns the highest-scoring pressable button of at
// most 44 by 44 points, or nothing. Distance is the x gap plus the y gap between the maxX/maxY
// corners of `reference` and the button. A button titled "Close" that is 12 points off on both
// axes, with no other match, scores 2.0 + 1.2 - 24/120 = 3.0.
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
        // Buttons are judged but not descended into, so a candidate that is itself a button yields
        // itself or nothing. Other elements are opened whether or not they can be pressed.
        if (roleOf(element) != "AXButton") {
            if (auto children = axElements(ports_.accessibility.copyAttributeValue(element, kAXChildren)))
                queue.insert(queue.end(), children->begin(), children->end());
            continue;
        }
        auto frame = frameOf(element);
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
        score += std::max(0.0, kProximityScore - distance / kProximityFalloff);
        // The first acceptable button is taken even at score zero, so a distant one without
        // matching words is still returned when nothing better turns up. The strict comparison
        // keeps the earlier button on a tie.
        if (!best || score > bestScore) {
            best = element;
            bestScore = score;
        }
    }
    return best;
}

std::optional<AXElement> NotificationCenterAXProvider::groupClearButton(AXElement candidate) {
    std::deque<AXElement> queue{candidate};
    for (int taken = 0; taken < kMaxClearSearchNodes && !queue.empty(); ++taken) {
        AXElement element = queue.front();
        queue.pop_front();
        bool isButton = roleOf(element) == "AXButton";
        // A button that cannot be pressed is dropped together with its subtree, while a pressable
        // one whose text does not match still has its children searched below.
        if (isButton && !hasPress(element)) continue;
        if (isButton) {
            for (const char* attribute : {kAXIdentifier, kAXTitle, kAXDescription}) {
                auto text = axString(ports_.accessibility.copyAttributeValue(element, attribute));
                // A missing attribute passes the question on to the next; the first one that reads
                // as a string decides. An identifier of "row" therefore ends the check even if the
                // title says "Clear".
                if (!text) continue;
                if (containsAny(NotificationText::lowercased(*text), {"clear", "remove"})) return element;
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

std::optional<std::string> NotificationCenterAXProvider::bundleIdentifierFor(AXElement candidate,
                                                                             const std::string& appName) {
    if (auto identifier = axString(ports_.accessibility.copyAttributeValue(candidate, kAXIdentifier))) {
        std::string trimmed = trimWhitespaceAndNewlines(*identifier);
        // The element's own identifier counts as a bundle identifier only if it looks like one:
        // "com.example.chat" passes, while "banner" (no dot), "a.b c" (a space) and "AX.row" (the
        // prefix) fall through to the lookup by application name.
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
    // The name is tried both when there is no identifier and when the identifier leads to no
    // installed application. If this fails too, the generic icon is used.
    if (!location) location = applicationLocationNamed(appName);
    return location ? ports_.iconCache->iconBase64(*location) : ports_.iconCache->genericAppIconBase64();
}

void NotificationCenterAXProvider::replaceCache(std::map<std::string, ElementHandle> cache) {
    std::lock_guard guard(lock_);
    elementCache_ = std::move(cache);
}

std::optional<NotificationCenterAXProvider::ElementHandle> NotificationCenterAXProvider::handleFor(
    const std::string& id) {
    {
        std::lock_guard guard(lock_);
        if (auto it = elementCache_.find(id); it != elementCache_.end()) return it->second;
    }
    (void)snapshot();
    // The lock is taken again only after snapshot(), which ends in replaceCache() and locks for
    // itself. An id still absent from the fresh cache belongs to no banner now found, so the
    // result is empty.
    std::lock_guard guard(lock_);
    if (auto it = elementCache_.find(id); it != elementCache_.end()) return it->second;
    return std::nullopt;
}

bool NotificationCenterAXProvider::press(AXElement element) {
    return ports_.accessibility.performAction(element, kAXPress) == kAXErrorSuccess;
}

bool NotificationCenterAXProvider::perform(AXAction action, const std::string& id) {
    if (action == AXAction::dismissAll) return performOnAll();
    auto handle = handleFor(id);
    if (!handle) return false;
    switch (action) {
        case AXAction::press: return press(handle->pressElement);
        // An absent button and a failed press both come back as false, so the caller cannot tell
        // them apart.
        case AXAction::dismiss: return handle->dismissElement && press(*handle->dismissElement);
        case AXAction::dismissStack:
            return handle->stackDismissElement && press(*handle->stackDismissElement);
        case AXAction::dismissAll: break;
    }
    return false;
}

bool NotificationCenterAXProvider::performOnAll() {
    std::vector<std::string> ids;
    {
        std::lock_guard guard(lock_);
        // The ids are copied so that no lock is held while pressing, and because handleFor() may
        // replace the map during the loop below, which would invalidate its iterators.
        for (const auto& entry : elementCache_) ids.push_back(entry.first);
    }
    bool pressedAny = false;
    for (const auto& id : ids) {
        // Permission is asked again before every press, without a prompt, since it can be
        // withdrawn while the loop runs.
        if (!ports_.accessibility.isProcessTrusted(TrustPrompt::none)) continue;
        auto handle = handleFor(id);
        if (handle && handle->dismissElement && press(*handle->dismissElement)) pressedAny = true;
    }
    return pressedAny;
}

}  // namespace qvt
