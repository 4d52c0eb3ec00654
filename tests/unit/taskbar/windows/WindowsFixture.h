// A simulated Mac with trust granted, a window provider over it, and helpers to put applications
// and windows on its desktop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "platform/sim/SimMac.h"
#include "taskbar/windows/TaskbarWindowProvider.h"

namespace qvt {

class WindowsFixture : public ::testing::Test {
protected:
    // Member initialisers run before this body, so the provider already exists here. Trust and the
    // main bundle are set before a test body starts.
    WindowsFixture() {
        mac.privacy.grant(sim::PrivacyService::accessibility);
        mac.bundles.setMainBundle(
            {.path = "/Applications/Quorvantile.app", .identifier = "com.quorvantile.macos"});
    }

    // Further providers share the same simulated Mac and icon cache, so they see the same desktop
    // but poll on their own.
    std::shared_ptr<TaskbarWindowProvider> makeProvider(ClickLogging clickLogging = ClickLogging::off) {
        return TaskbarWindowProvider::create(
            {mac.runtime, mac.log, mac.workspace, mac.windowServer, mac.accessibility, mac.bundles, icons},
            clickLogging);
    }

    int launch(const std::string& name, const std::string& bundleIdentifier, std::string folder = {}) {
        // A given folder is placed under the simulated file root, while an empty one is passed on
        // unchanged.
        if (!folder.empty()) folder = mac.files.root() + folder;
        auto path =
            mac.workspace.installApp({.name = name, .bundleIdentifier = bundleIdentifier, .folder = folder});
        // EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(path.ok());
        auto app = mac.workspace.launchApp(bundleIdentifier);
        EXPECT_TRUE(app.ok());
        return app->processIdentifier;
    }

    // Windows opened without a frame share the same bounds, which matters in tests of look-alikes.
    std::uint32_t open(int pid, std::string title, Rect frame = {{100, 100}, {800, 600}}) {
        return mac.desktop.openWindow(pid, {.title = std::move(title), .frame = frame});
    }

    // Builds the list once, as a poll would, and answers its windows.
    std::vector<TaskbarWindowItem> build() { return provider->buildSnapshot(std::nullopt).windows; }

    // Returns after the first build has been delivered; a test that needs it still queued calls
    // the provider directly.
    void start() {
        provider->start(0.75, [this](const TaskbarWindowSnapshot& s) { delivered.push_back(s); });
        mac.runtime.runUntilIdle();
    }

    static std::vector<std::int64_t> ids(const std::vector<TaskbarWindowItem>& items) {
        std::vector<std::int64_t> result;
        for (const auto& item : items) result.push_back(item.windowId);
        return result;
    }

    // Declared first because the initialisers of the cache and the provider below use it.
    sim::SimMac mac;
    std::shared_ptr<AppIconCache> icons =
        AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
    std::shared_ptr<TaskbarWindowProvider> provider = makeProvider();
    std::vector<TaskbarWindowSnapshot> delivered;
};

}  // namespace qvt
