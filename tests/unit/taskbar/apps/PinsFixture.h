// A simulated Mac with a few installed applications, and helpers to read and write the stored pins.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimMac.h"
#include "taskbar/apps/PinnedAppStore.h"

namespace qvt::test {

// The store under test works on the same simulated preferences, workspace and bundles as the
// helpers, so pins written here as raw text are what it finds, and what it saves can be read back
// without going through it.
class PinsFixture : public ::testing::Test {
protected:
    // The folder is joined straight onto the simulated root, so it has to begin with a slash; when
    // empty it is passed on empty. A failed installation fails the test but still returns an empty
    // string, because an ASSERT cannot be used in a function that returns a value.
    std::string install(const std::string& name, const std::string& bundleIdentifier,
                        const std::string& folder = "") {
        auto path = mac.workspace.installApp({.name = name,
                                              .bundleIdentifier = bundleIdentifier,
                                              .folder = folder.empty() ? "" : root() + folder});
        EXPECT_TRUE(path.ok());
        return path.ok() ? *path : std::string();
    }
    std::string root() const { return mac.files.root(); }

    // The stored text exactly as written.
    std::optional<std::string> storedText() {
        auto value = mac.preferences.value(kStandardDefaultsDomain, PinnedAppStore::storageKey);
        // A missing value and a value of another type than data both read as nothing stored.
        if (!value || !value->asData()) return std::nullopt;
        return std::string(value->asData()->begin(), value->asData()->end());
    }
    void storeText(std::string_view text) {
        ASSERT_TRUE(mac.preferences
                        .setValue(kStandardDefaultsDomain, PinnedAppStore::storageKey,
                                  PlistValue::data(PlistValue::Data(text.begin(), text.end())))
                        .ok());
    }
    void storePins(const std::vector<PinnedApp>& pins) { storeText(*encodePinnedApps(pins)); }
    // Missing and undecodable text both give an empty list; use storedText() where the difference
    // matters.
    std::vector<PinnedApp> storedPins() {
        auto text = storedText();
        if (!text) return {};
        auto decoded = decodePinnedApps(*text);
        return decoded ? decoded->pins : std::vector<PinnedApp>{};
    }
    int writes() { return mac.preferences.writeCount(kStandardDefaultsDomain); }
    void setDockTiles(PlistValue::Array tiles) {
        ASSERT_TRUE(
            mac.preferences.setValue("com.apple.dock", "persistent-apps", PlistValue::array(std::move(tiles)))
                .ok());
    }
    // An argument left out leaves its key out of the tile altogether, which makes incomplete tiles
    // possible.
    static PlistValue tile(std::optional<std::string> identifier,
                           std::optional<std::string> url = std::nullopt) {
        PlistValue::Dictionary data;
        if (identifier) data["bundle-identifier"] = *identifier;
        if (url)
            data["file-data"] = PlistValue::dictionary({{"_CFURLString", *url}, {"_CFURLStringType", 15}});
        return PlistValue::dictionary(
            {{"tile-type", "file-tile"}, {"tile-data", PlistValue::dictionary(data)}});
    }

    // Must stay above the store, which is built from its parts: members are initialised in the
    // order they are declared.
    sim::SimMac mac;
    PinnedAppStore store{{mac.preferences, mac.workspace, mac.bundles, mac.log}};
};

}  // namespace qvt::test
