// SimScreens: the simulated Mac's displays, an ordered list a test arranges at will.
//
//   mac.screens.setScreens({SimScreens::make(1, {{0, 0}, {1440, 900}}),
//                           SimScreens::make(2, {{1440, 0}, {1920, 1080}})});
//   mac.runtime.runUntilIdle();   // observers hear of the change on the main queue
//
// The first screen is the main screen. The Mac starts with one 1440 x 900 display numbered 1.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screens.h"

namespace qvt::sim {

class SimRuntime;

class SimScreens final : public Screens {
public:
    explicit SimScreens(SimRuntime& runtime);

    std::vector<Screen> screens() const override { return screens_; }
    std::optional<Screen> mainScreen() const override;
    ObserverToken addScreenParametersObserver(Task onChange) override;
    void removeObserver(ObserverToken token) override { observers_.erase(token.id); }

    // ---- test controls ----
    // A screen with that display number (none: a screen without "NSScreenNumber"), its frame, a
    // visible frame without a 24-point menu bar, and a scale.
    static Screen make(std::optional<std::uint32_t> displayNumber, Rect frame, double scale = 2,
                       std::string name = {});
    // Replaces the whole list (main screen first) and tells the observers. Screens without an
    // identity get a fresh one.
    void setScreens(std::vector<Screen> screens);
    void addScreen(Screen screen);
    // Removes every screen with that display number.
    void removeScreen(std::uint32_t displayNumber);
    std::size_t observerCount() const { return observers_.size(); }

private:
    void assignIdentities();
    void notifyLater();

    SimRuntime& runtime_;
    std::vector<Screen> screens_;
    std::map<std::uint64_t, std::shared_ptr<Task>> observers_;
    std::uint64_t nextObserver_ = 1;
    std::uint64_t nextIdentity_ = 1;
};

}  // namespace qvt::sim
