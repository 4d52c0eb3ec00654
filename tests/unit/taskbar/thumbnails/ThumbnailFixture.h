// A simulated Mac with Screen Recording granted, a thumbnail service over it that records its
// updates, and helpers to put windows on the desktop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "taskbar/thumbnails/WindowThumbnailService.h"

namespace qvt {

// The service is created by its member initialiser, before the constructor body grants the
// permission and launches Notes. It uses parts of mac, so mac must stay declared ahead of it.
class ThumbnailFixture : public ::testing::Test {
protected:
    struct Update {
        std::string sessionId;
        std::int64_t windowId;
        std::string url;
    };

    // Notes has to be installed before it can be launched, and its process identifier is needed by
    // open(), which puts windows on the desktop for that process.
    ThumbnailFixture() {
        mac.privacy.grant(sim::PrivacyService::screenCapture);
        EXPECT_TRUE(mac.workspace.installApp({.name = "Notes", .bundleIdentifier = "com.apple.Notes"}).ok());
        auto app = mac.workspace.launchApp("com.apple.Notes");
        EXPECT_TRUE(app.ok());
        pid = app->processIdentifier;
        service->setOnThumbnailUpdated(
            [this](const std::string& session, std::int64_t windowId, const std::string& url) {
                updates.push_back({session, windowId, url});
            });
    }

    std::int64_t open(std::string title, Size size = {800, 600}) {
        return mac.desktop.openWindow(pid, {.title = std::move(title), .frame = {{100, 100}, size}});
    }

    // 320 x 200 points at scale 2: 640 x 400 pixels.
    WindowThumbnailService::Request request(const std::vector<std::int64_t>& ids) {
        return service->requestThumbnails(ids, 320, 200, 2);
    }
    // Looks under the pixel size that request() produces, 320 x 2 by 200 x 2. If the size or scale
    // there changes, this and entry() must change with it, or they will look up a different key.
    std::optional<std::vector<std::uint8_t>> picture(std::int64_t windowId) {
        return service->cachedData(windowId, 640, 400);
    }
    std::optional<WindowThumbnailService::Entry> entry(std::int64_t windowId) {
        return service->entry({windowId, 640, 400});
    }

    sim::SimMac mac;
    int pid = 0;
    std::shared_ptr<WindowThumbnailService> service =
        WindowThumbnailService::create({mac.runtime, mac.log, mac.screenCapture});
    std::vector<Update> updates;
};

}  // namespace qvt
