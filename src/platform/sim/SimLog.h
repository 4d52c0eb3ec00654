// SimLog: a log sink that keeps every line for tests to inspect.
//
//   sim::SimLog log;
//   ...;
//   EXPECT_TRUE(log.contains(LogLevel::error, "Settings decode failed"));
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace qvt::sim {

class SimLog final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
    };

    void write(LogLevel level, std::string_view subsystem, std::string_view category,
               std::string_view message) override {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, std::string(subsystem), std::string(category), std::string(message)});
    }

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    // True when a line of that level contains the text.
    bool contains(LogLevel level, std::string_view text) const {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e.level == level && e.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // True when any line contains the text.
    bool contains(std::string_view text) const {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e.message.find(text) != std::string::npos) return true;
        }
        return false;
    }

    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace qvt::sim
