/*
 * Keeps an ordered list of displays with the main screen at the front, and tells observers of
 * changes through the main queue. A change edits the list at once, gives added screens an identity
 * where they have none, and then queues one delivery. Observers therefore read the list as it
 * stands when the queue runs: two changes in a row lead to two deliveries, and both see the final
 * list.
 */
#include "platform/sim/SimScreens.h"

#include <algorithm>
#include <vector>

#include "platform/sim/SimRuntime.h"

namespace qvt::sim {

SimScreens::SimScreens(SimRuntime& runtime) : runtime_(runtime) {
    // No notification is queued here, since no observer can be registered before the constructor
    // ends.
    screens_.push_back(make(1, {{0, 0}, {1440, 900}}, 2, "Built-in Retina Display"));
    assignIdentities();
}

std::optional<Screen> SimScreens::mainScreen() const {
    if (screens_.empty()) return std::nullopt;
    return screens_.front();
}

ObserverToken SimScreens::addScreenParametersObserver(Task onChange) {
    ObserverToken token{nextObserver_++};
    observers_[token.id] = std::make_shared<Task>(std::move(onChange));
    return token;
}

Screen SimScreens::make(std::optional<std::uint32_t> displayNumber, Rect frame, double scale,
                        std::string name) {
    Screen screen;
    screen.frame = frame;
    // A 900-point frame leaves 876 visible points; the lower bound keeps a frame shorter than 24
    // points from getting a negative height.
    screen.visibleFrame = {frame.origin, {frame.width(), std::max(frame.height() - 24, 0.0)}};
    screen.backingScaleFactor = scale;
    screen.localizedName = name.empty() ? "Display" : std::move(name);
    if (displayNumber) {
        screen.deviceDescription =
            PlistValue::dictionary({{kScreenNumberKey, static_cast<std::int64_t>(*displayNumber)}});
    }
    return screen;
}

void SimScreens::setScreens(std::vector<Screen> screens) {
    screens_ = std::move(screens);
    assignIdentities();
    notifyLater();
}

void SimScreens::addScreen(Screen screen) {
    screens_.push_back(std::move(screen));
    assignIdentities();
    notifyLater();
}

void SimScreens::removeScreen(std::uint32_t displayNumber) {
    std::erase_if(screens_, [&](const Screen& s) { return s.displayNumber() == displayNumber; });
    notifyLater();
}

void SimScreens::assignIdentities() {
    for (auto& screen : screens_) {
        // Zero marks a screen without an identity. One that was read from this list and is passed
        // back keeps its number, so it still counts as the same screen.
        if (screen.identity == 0) screen.identity = nextIdentity_++;
    }
}

// The platform posts the change notification from the run loop, never inside the call that
// changed the displays; observers removed before it is delivered are not called.
void SimScreens::notifyLater() {
    runtime_.mainQueue().async([this] {
        // The ids are copied first because an observer may add or remove observers, which would
        // disturb a loop over the map itself. One added during delivery waits for the next change.
        std::vector<std::uint64_t> ids;
        for (auto& [id, task] : observers_) ids.push_back(id);
        for (auto id : ids) {
            auto it = observers_.find(id);
            if (it != observers_.end()) {
                // Held while it runs, since an observer may remove itself.
                auto observer = it->second;
                (*observer)();
            }
        }
    });
}

}  // namespace qvt::sim
