// A simulated Mac with Notification Center's container readable, and helpers to build its database
// files and the notification store over it.
#pragma once

#include <memory>
#include <string>

#include "notifications/NotificationDatabase.h"
#include "notifications/NotificationStore.h"
#include "platform/sim/NotificationDatabaseWriter.h"
#include "platform/sim/SimMac.h"

namespace qvt::test {

// Holds one simulated machine and builds databases and stores over its parts. What these helpers
// return works on mac, so the fixture has to outlive it; a test class that inherits from this gets
// that order for free, since bases are destroyed after members.
struct NotificationFixture {
    NotificationFixture() {
        // Granted up front so that reads of the container succeed; a test of refused reads revokes
        // it afterwards. Mail is installed because record() files its records under
        // com.apple.mail.
        mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
        (void)mac.workspace.installApp({.name = "Mail", .bundleIdentifier = "com.apple.mail"});
    }

    std::string container() const { return mac.files.homeDirectory() + NotificationDatabase::kContainerPath; }
    NotificationDatabase::Layout layout() const {
        return NotificationDatabase::Layout::underHome(mac.files.homeDirectory());
    }
    // A database file at a path relative to the container.
    std::unique_ptr<sim::NotificationDatabaseWriter> databaseAt(const std::string& relative,
                                                                bool keepWalFrames = false) {
        // The slash is added here, so relative is given without a leading one. When the file can't
        // be created the caller gets null.
        auto writer = sim::NotificationDatabaseWriter::create(container() + "/" + relative, {keepWalFrames});
        return writer ? std::move(*writer) : nullptr;
    }
    NotificationDatabase makeDatabase() {
        return NotificationDatabase(
            {mac.files, mac.workspace, mac.bundles, mac.propertyLists, nullptr, mac.log}, layout());
    }
    std::shared_ptr<NotificationStore> makeStore() {
        return NotificationStore::create({mac.runtime, mac.log, mac.accessibility, mac.workspace, mac.bundles,
                                          mac.files, mac.propertyLists, nullptr},
                                         layout());
    }
    // delivered is stored as given, without conversion. The body is fixed, so records differ only
    // in title, date and uuid, which stays empty unless passed.
    static sim::NotificationFixtureRecord record(
        std::string title, double delivered, std::optional<std::vector<std::uint8_t>> uuid = std::nullopt) {
        return {.appIdentifier = "com.apple.mail",
                .uuid = std::move(uuid),
                .data = sim::NotificationDatabaseWriter::requestPayload({.title = title, .body = "body"}),
                .deliveredDate = delivered};
    }

    sim::SimMac mac;
};

}  // namespace qvt::test
