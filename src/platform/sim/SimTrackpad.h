// SimTrackpad: the simulated Mac's multitouch framework and pointer events.
//
//   mac.system.multitouch.touch(100.00, {{1, 0.40f, 0.50f}, {2, 0.45f, 0.52f}, {3, 0.50f, 0.50f}});
//   mac.system.multitouch.touch(100.15, {});                       // every finger lifted
//   EXPECT_EQ(mac.system.pointer.clicks.size(), 1u);
//
// Frames go to every registered callback of a started device, inline on the calling thread (which
// stands for the framework's thread), as records laid out the way the framework lays them out.
// Thread affinity: frames from any one thread at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Multitouch.h"

namespace qvt::sim {

struct SimTouch {
    std::int32_t identifier = 0;
    float x = 0;
    float y = 0;
    float pressure = 0.2f;
};

class SimMultitouch final : public Multitouch {
public:
    bool isInstalled = true;
    std::optional<std::string> missingRequiredSymbol;
    bool hasOptionalSymbols = true;
    std::vector<MultitouchDevice> deviceList{1};
    int loadCount = 0;

    Result<void> load() override {
        ++loadCount;
        if (!isInstalled) return makeError("library_missing", "MultitouchSupport");
        if (missingRequiredSymbol) return makeError("missing_symbol", *missingRequiredSymbol);
        return {};
    }
    bool hasUnregister() override { return hasOptionalSymbols; }
    bool hasStop() override { return hasOptionalSymbols; }
    std::vector<MultitouchDevice> devices() override { return deviceList; }
    void registerContactFrameCallback(MultitouchDevice device, ContactFrameCallback callback) override {
        std::lock_guard lock(mutex_);
        callbacks_[device].insert(callback);
    }
    void unregisterContactFrameCallback(MultitouchDevice device, ContactFrameCallback callback) override {
        std::lock_guard lock(mutex_);
        callbacks_[device].erase(callback);
    }
    void startDevice(MultitouchDevice device, int) override {
        std::lock_guard lock(mutex_);
        started_.insert(device);
    }
    void stopDevice(MultitouchDevice device) override {
        std::lock_guard lock(mutex_);
        started_.erase(device);
    }

    // ---- test controls ----
    bool isListening() const {
        std::lock_guard lock(mutex_);
        for (const auto& [device, set] : callbacks_)
            if (!set.empty() && started_.contains(device)) return true;
        return false;
    }
    // One frame with these touches, as raw records; `claimedCount` overrides the count reported.
    void touch(double timestamp, const std::vector<SimTouch>& touches,
               std::optional<std::int32_t> claimedCount = {}) {
        std::vector<std::uint8_t> records(touches.size() * kMultitouchRecordStride, 0);
        for (std::size_t i = 0; i < touches.size(); ++i) {
            std::uint8_t* r = records.data() + i * kMultitouchRecordStride;
            std::memcpy(r + kMultitouchIdentifierOffset, &touches[i].identifier, 4);
            std::memcpy(r + kMultitouchFingerIdOffset, &touches[i].identifier, 4);
            std::memcpy(r + kMultitouchXOffset, &touches[i].x, 4);
            std::memcpy(r + kMultitouchYOffset, &touches[i].y, 4);
            std::memcpy(r + kMultitouchPressureOffset, &touches[i].pressure, 4);
        }
        std::vector<std::pair<MultitouchDevice, ContactFrameCallback>> targets;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [device, set] : callbacks_)
                if (started_.contains(device))
                    for (auto callback : set) targets.emplace_back(device, callback);
        }
        auto count = claimedCount.value_or(static_cast<std::int32_t>(touches.size()));
        for (auto [device, callback] : targets)
            callback(device, records.empty() ? nullptr : records.data(), count, timestamp, ++frame_);
    }

private:
    mutable std::mutex mutex_;
    std::map<MultitouchDevice, std::set<ContactFrameCallback>> callbacks_;
    std::set<MultitouchDevice> started_;
    std::int32_t frame_ = 0;
};

class SimPointerEvents final : public PointerEvents {
public:
    std::optional<Point> pointer = Point{640, 400};
    bool canMakeEvents = true;
    std::vector<Point> clicks;

    std::optional<Point> location() override { return canMakeEvents ? pointer : std::nullopt; }
    bool postMiddleClick(Point at) override {
        if (!canMakeEvents) return false;
        clicks.push_back(at);
        return true;
    }
};

}  // namespace qvt::sim
