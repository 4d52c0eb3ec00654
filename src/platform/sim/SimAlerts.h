// SimAlerts: the simulated Mac's alerts, answered by the test whenever it chooses.
//
//   app->applicationShouldTerminate();
//   mac.runtime.runUntilIdle();                  // the question is on screen; the queues keep running
//   ASSERT_EQ(mac.alerts.onScreen().size(), 1u);
//   mac.alerts.press("Cancel");                  // the user answers: the completion runs now
//
// Every alert presented is kept for inspection (`shown`), answered or not. `press` and `close`
// answer the frontmost alert (the one presented last among those still on screen) as the user
// would, and run its completion at once on the calling (main) thread; they answer false when no
// alert is on screen. An alert whose handle was destroyed, or that was answered, leaves the screen;
// destroying the adapter takes every alert off it without an answer. Thread affinity: main queue.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Alerts.h"

namespace qvt::sim {

class SimAlerts final : public Alerts {
public:
    SimAlerts() = default;
    ~SimAlerts() override {
        for (const auto& entry : entries_) entry->takeOffScreen();
    }
    SimAlerts(const SimAlerts&) = delete;
    SimAlerts& operator=(const SimAlerts&) = delete;

    std::unique_ptr<PresentedAlert> present(const AlertSpec& alert, Completion onComplete) override {
        auto entry = std::make_shared<Entry>(Entry{alert, std::move(onComplete), true});
        entries_.push_back(entry);
        return std::make_unique<Handle>(std::move(entry));
    }

    // ---- test controls ----

    // Every alert presented, in order.
    std::vector<AlertSpec> shown() const {
        std::vector<AlertSpec> specs;
        for (const auto& entry : entries_) specs.push_back(entry->spec);
        return specs;
    }
    // The alerts still on screen, in the order they were presented.
    std::vector<AlertSpec> onScreen() const {
        std::vector<AlertSpec> specs;
        for (const auto& entry : entries_) {
            if (entry->isOnScreen) specs.push_back(entry->spec);
        }
        return specs;
    }
    // Presses the frontmost alert's button at `index`; an index it lacks answers nothing.
    bool press(std::size_t index) {
        auto entry = frontmost();
        if (!entry) return false;
        bool isButton = index < entry->spec.buttons.size();
        answer(entry, isButton ? std::optional<std::size_t>(index) : std::nullopt);
        return true;
    }
    // Presses the frontmost alert's button with this title; a title it lacks answers nothing.
    bool press(std::string_view title) {
        auto entry = frontmost();
        if (!entry) return false;
        const auto& buttons = entry->spec.buttons;
        auto found = std::find(buttons.begin(), buttons.end(), title);
        return press(found == buttons.end() ? buttons.size() : std::size_t(found - buttons.begin()));
    }
    // Closes the frontmost alert without a button.
    bool close() {
        auto entry = frontmost();
        if (!entry) return false;
        answer(entry, std::nullopt);
        return true;
    }

private:
    struct Entry {
        AlertSpec spec;
        Completion onComplete;
        bool isOnScreen;

        void takeOffScreen() {
            isOnScreen = false;
            onComplete = nullptr;
        }
    };

    class Handle final : public PresentedAlert {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Handle() override { entry_->takeOffScreen(); }

    private:
        std::shared_ptr<Entry> entry_;
    };

    std::shared_ptr<Entry> frontmost() const {
        auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                  [](const auto& entry) { return entry->isOnScreen; });
        return found == entries_.rend() ? nullptr : *found;
    }

    static void answer(const std::shared_ptr<Entry>& entry, std::optional<std::size_t> pressed) {
        Completion complete = std::move(entry->onComplete);
        entry->takeOffScreen();
        if (complete) complete(pressed);
    }

    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace qvt::sim
