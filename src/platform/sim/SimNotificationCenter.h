// SimNotificationCenter: the simulated Mac's Notification Center: its database (a real SQLite file
// in WAL mode under the user's group container on the simulated disk) and the banners it shows,
// which are Accessibility elements of its process.
//
//   auto rec = mac.notificationCenter.post({.bundleIdentifier = "com.apple.mail", .title = "Alice",
//                                           .body = "Lunch?", .deliveredAt = now, .onScreen = true});
//   mac.notificationCenter.bannerCount();        // 1
//   mac.notificationCenter.presented(*rec);      // 0 until the shell marks it read
//
// A banner is a pressable group of 344 x 64 points holding the application's name, a relative
// time, the title and the body as static texts, and a 20 x 20 close button. Pressing the banner
// brings its application forward and takes the banner away; pressing the close button takes it
// away. Both can be made to fail. Records stay in the database until removed.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Result.h"
#include "platform/WeakPtrFactory.h"
#include "platform/sim/NotificationDatabaseWriter.h"

namespace qvt::sim {

class SimFileSystem;
class SimWorkspace;
class SimAccessibility;

struct SimNotification {
    std::string bundleIdentifier;
    std::string title;
    std::string body;
    double deliveredAt = 0;  // seconds since 1970
    bool presented = false;
    bool onScreen = false;
    PayloadForm form = PayloadForm::request;
};

class SimNotificationCenter {
public:
    static constexpr const char* kBundleIdentifier = "com.apple.notificationcenterui";

    SimNotificationCenter(SimFileSystem& files, SimWorkspace& workspace, SimAccessibility& accessibility);
    ~SimNotificationCenter();

    // Adds the record (and its banner when on screen); the record's rec_id.
    Result<std::int64_t> post(const SimNotification& notification);
    Result<void> removeRecord(std::int64_t recId);
    std::optional<int> presented(std::int64_t recId);
    // <home>/Library/Group Containers/group.com.apple.usernoted/db2/db
    std::string databasePath() const;

    std::size_t bannerCount() const;
    // While set, pressing a banner or its close button fails.
    void setPressesFail(bool fail);
    // How often banners and close buttons were pressed successfully.
    int pressCount() const;

private:
    struct Banner;
    Result<NotificationDatabaseWriter*> writer();
    void showBanner(const SimNotification& notification);
    void layOut();
    int press(std::uint64_t bannerKey, bool opens);
    std::string relativeTime(double deliveredAt) const;

    SimFileSystem& files_;
    SimWorkspace& workspace_;
    SimAccessibility& accessibility_;
    mutable std::mutex mutex_;
    std::unique_ptr<NotificationDatabaseWriter> writer_;
    std::map<std::uint64_t, std::unique_ptr<Banner>> banners_;
    std::uint64_t nextBanner_ = 1;
    std::optional<int> pid_;
    std::optional<AXElement> window_;
    bool pressesFail_ = false;
    int pressCount_ = 0;
    WeakPtrFactory<SimNotificationCenter> weakFactory_{this};
};

}  // namespace qvt::sim
