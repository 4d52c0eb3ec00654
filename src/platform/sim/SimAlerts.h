// SimAlerts: the simulated Mac's modal alerts, answered by the test.
//
//   mac.alerts.pressNext("Cancel");             // the next alert is answered with its "Cancel" button
//   app->applicationShouldTerminate();
//   mac.runtime.runUntilIdle();
//   EXPECT_EQ(mac.alerts.shown().size(), 1u);
//
// Each alert takes the next queued answer: a button title (matched exactly among the alert's
// buttons; a title the alert lacks counts as closing it) or a close. With no answer queued the alert
// is closed, as if the user dismissed it. Every alert shown is kept for inspection. As on the host,
// where the alert runs a nested event loop, other work can happen while an alert is up:
// `whileNextIsShown` runs once, with the next alert on screen, before it is answered.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Alerts.h"

namespace qvt::sim {

class SimAlerts final : public Alerts {
public:
    std::optional<std::size_t> runModal(const AlertSpec& alert) override {
        std::function<void()> meanwhile;
        {
            std::lock_guard lock(mutex_);
            shown_.push_back(alert);
            meanwhile = std::exchange(whileShown_, nullptr);
        }
        if (meanwhile) meanwhile();
        std::lock_guard lock(mutex_);
        if (answers_.empty()) return std::nullopt;
        std::optional<std::string> answer = std::move(answers_.front());
        answers_.pop_front();
        for (std::size_t i = 0; answer && i < alert.buttons.size(); ++i) {
            if (alert.buttons[i] == *answer) return i;
        }
        return std::nullopt;
    }

    // ---- test controls ----
    void pressNext(std::string buttonTitle) {
        std::lock_guard lock(mutex_);
        answers_.emplace_back(std::move(buttonTitle));
    }
    void closeNext() {
        std::lock_guard lock(mutex_);
        answers_.emplace_back(std::nullopt);
    }
    void whileNextIsShown(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        whileShown_ = std::move(work);
    }
    std::vector<AlertSpec> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<AlertSpec> shown_;
    std::function<void()> whileShown_;
};

}  // namespace qvt::sim
