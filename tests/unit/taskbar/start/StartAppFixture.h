// A simulated Mac with applications installed where a test puts them, and a start-menu index over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "taskbar/start/StartAppProvider.h"

namespace qvt::test {

class StartAppFixture : public ::testing::Test {
protected:
    std::string home() const { return mac.files.homeDirectory(); }
    std::string system(const char* macPath) const { return mac.files.systemLocation(macPath); }

    // Installs "<name>.app" in the folder (default /Applications) and answers its path.
    std::string install(const std::string& name, const std::string& identifier,
                        const std::string& folder = {}, PlistValue::Dictionary extraInfo = {}) {
        auto path = mac.workspace.installApp({.name = name,
                                              .bundleIdentifier = identifier,
                                              .folder = folder.empty() ? system("/Applications") : folder,
                                              .extraInfo = std::move(extraInfo)});
        EXPECT_TRUE(path.ok()) << name;
        return path.ok() ? *path : std::string();
    }

    // The provider, with its index built.
    std::shared_ptr<StartAppProvider> built() {
        auto provider = makeProvider();
        provider->refreshIndexIfNeeded([] {});
        mac.runtime.runUntilIdle();
        return provider;
    }

    std::shared_ptr<StartAppProvider> makeProvider() {
        return StartAppProvider::create(
            {mac.runtime, mac.log, mac.files, mac.bundles, mac.metadata, nullptr});
    }

    static std::vector<std::string> names(const std::vector<TaskbarApp>& apps) {
        std::vector<std::string> out;
        for (const auto& app : apps) out.push_back(app.name);
        return out;
    }

    sim::SimMac mac;
};

}  // namespace qvt::test
