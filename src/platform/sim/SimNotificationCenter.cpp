/*
 * Writes notifications into a database and mirrors the on-screen ones as elements in a scripted
 * accessibility tree. post inserts the record first and then shows a banner, whose press callbacks
 * lead back to press by a numeric key. Showing or removing a banner ends in layOut, which
 * recomputes the frames and the window's children from banners_. One non-recursive mutex guards
 * the database writer and the banner state; writer and layOut expect it to be held already, while
 * showBanner and press take it themselves.
 */
#include "platform/sim/SimNotificationCenter.h"

#include <random>

#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

namespace {

// Subtracted from times counted from 1970 to get the stored dates: a delivery at 978307260 is
// stored as 60.
constexpr double kSecondsFrom1970To2001 = 978'307'200;
constexpr double kBannerWidth = 344;
constexpr double kBannerHeight = 64;
constexpr double kBannerGap = 8;
constexpr double kScreenRight = 1440;
constexpr double kTopMargin = 40;

std::vector<std::uint8_t> randomUuid() {
    // The fixed seed makes the sequence of identifiers repeat from one run of the process to the
    // next. Being static, the generator carries on across calls, so successive records get
    // different bytes.
    static std::mt19937_64 generator(0x5eed);
    std::vector<std::uint8_t> bytes(16);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

AXValue text(std::string value) {
    return AXValue{std::move(value)};
}

}  // namespace

struct SimNotificationCenter::Banner {
    AXElement element;
    AXElement closeButton;
    std::string bundleIdentifier;
};

SimNotificationCenter::SimNotificationCenter(SimFileSystem& files, SimWorkspace& workspace,
                                             SimAccessibility& accessibility)
    : files_(files), workspace_(workspace), accessibility_(accessibility) {}

// Defined here, where Banner is a complete type, because destroying the map's unique_ptr<Banner>
// values needs its definition.
SimNotificationCenter::~SimNotificationCenter() = default;

std::string SimNotificationCenter::databasePath() const {
    return files_.homeDirectory() + "/Library/Group Containers/group.com.apple.usernoted/db2/db";
}

// Opens the database at first use. A failed attempt leaves writer_ empty, so the next call tries
// again. The returned pointer is borrowed from writer_, and the caller must hold mutex_.
Result<NotificationDatabaseWriter*> SimNotificationCenter::writer() {
    if (!writer_) {
        auto made = NotificationDatabaseWriter::create(databasePath());
        if (!made) return made.error();
        writer_ = std::move(*made);
    }
    return writer_.get();
}

Result<std::int64_t> SimNotificationCenter::post(const SimNotification& notification) {
    std::int64_t recId = 0;
    {
        // The lock covers only the database work. It has to end before showBanner, which locks the
        // same mutex and would otherwise deadlock.
        std::lock_guard lock(mutex_);
        auto db = writer();
        if (!db) return db.error();
        NotificationFixtureRecord record{
            .appIdentifier = notification.bundleIdentifier,
            .uuid = randomUuid(),
            .data = NotificationDatabaseWriter::payload(notification.form, std::nullopt, notification.title,
                                                        notification.body),
            .deliveredDate = notification.deliveredAt - kSecondsFrom1970To2001,
            .requestDate = notification.deliveredAt - kSecondsFrom1970To2001,
            .presented = notification.presented ? 1 : 0,
        };
        auto inserted = (*db)->insert(record);
        if (!inserted) return inserted.error();
        recId = *inserted;
    }
    // Reached only after a successful insert, so a failed post leaves no banner behind.
    if (notification.onScreen) showBanner(notification);
    return recId;
}

// Touches the database only: a banner already showing for this record stays up until it is
// pressed.
Result<void> SimNotificationCenter::removeRecord(std::int64_t recId) {
    std::lock_guard lock(mutex_);
    auto db = writer();
    if (!db) return db.error();
    return (*db)->execute("DELETE FROM record WHERE rec_id = " + std::to_string(recId));
}

std::optional<int> SimNotificationCenter::presented(std::int64_t recId) {
    std::lock_guard lock(mutex_);
    auto db = writer();
    // A database that cannot be opened gives nullopt here, not an error, so callers cannot tell
    // the two apart.
    return db ? (*db)->presented(recId) : std::nullopt;
}

void SimNotificationCenter::showBanner(const SimNotification& notification) {
    auto& tree = accessibility_.scriptedElements();
    std::string appName = workspace_.nameForBundleIdentifier(notification.bundleIdentifier)
                              .value_or(notification.bundleIdentifier);
    std::lock_guard lock(mutex_);
    std::uint64_t key = nextBanner_++;
    // The tree holds these callbacks and may outlive this object, so they capture a weak pointer
    // and a key, not a Banner pointer. A press after either has gone reports an invalid element.
    auto pressed = [weak = weakFactory_.weakPtr(), key](bool opens) {
        return [weak, key, opens] {
            auto self = weak.lock();
            return self ? self->press(key, opens) : kAXErrorInvalidUIElement;
        };
    };
    auto staticText = [&tree](std::string value) {
        return tree.add(
            {.attributes = {{kAXRole, text("AXStaticText")}, {kAXValue, text(std::move(value))}}});
    };
    // The close button is made before the group because the group's child list refers to it.
    AXElement close = tree.add({.attributes = {{kAXRole, text("AXButton")}, {kAXDescription, text("Close")}},
                                .actions = {kAXPress},
                                .onPress = pressed(false)});
    AXElement banner = tree.add(
        {.attributes = {{kAXRole, text("AXGroup")}, {kAXIdentifier, text(notification.bundleIdentifier)}},
         .actions = {kAXPress},
         .onPress = pressed(true)});
    tree.setChildren(banner, {staticText(appName), staticText(relativeTime(notification.deliveredAt)),
                              staticText(notification.title), staticText(notification.body), close});
    // Keys only grow, so the map's order is the order of posting, and layOut gets newest first by
    // walking it backwards.
    banners_[key] = std::make_unique<Banner>(Banner{banner, close, notification.bundleIdentifier});
    layOut();
}

std::string SimNotificationCenter::relativeTime(double) const {
    return "now";
}

// Banners stack down from the top right corner, newest first, in one window of their own.
void SimNotificationCenter::layOut() {
    auto& tree = accessibility_.scriptedElements();
    // The owning process is launched with the first layout and its pid kept, so later layouts
    // reuse it.
    if (!pid_) {
        RunningApplication app;
        app.bundleIdentifier = kBundleIdentifier;
        app.localizedName = "Notification Center";
        app.activationPolicy = ActivationPolicy::prohibited;
        pid_ = workspace_.launchProcess(app).processIdentifier;
    }
    std::vector<AXElement> children;
    double y = kTopMargin;
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
        auto& banner = *it->second;
        // With the constants above, x is 1440 - 344 - 16 = 1080. The newest banner has y = 40 and
        // the next one 40 + 64 + 8 = 112.
        Point origin{kScreenRight - kBannerWidth - 16, y};
        tree.setFrame(banner.element, Rect{origin, {kBannerWidth, kBannerHeight}});
        // The button starts at 1080 + 344 - 28 = 1396 and is 20 wide, which leaves 8 points to the
        // banner's right edge.
        tree.setFrame(banner.closeButton, Rect{{origin.x + kBannerWidth - 28, origin.y + 8}, {20, 20}});
        children.push_back(banner.element);
        y += kBannerHeight + kBannerGap;
    }
    if (!window_) window_ = tree.add({.attributes = {{kAXRole, text("AXWindow")}}});
    tree.setFrame(*window_, Rect{{kScreenRight - kBannerWidth - 24, kTopMargin - 8}, {kBannerWidth + 16, y}});
    tree.setChildren(*window_, children);
    // The window element is kept for reuse when the last banner goes, but the process then lists
    // no windows.
    tree.setWindows(*pid_, children.empty() ? std::vector<AXElement>{} : std::vector<AXElement>{*window_});
}

int SimNotificationCenter::press(std::uint64_t bannerKey, bool opens) {
    std::optional<std::string> bundleIdentifier;
    {
        std::lock_guard lock(mutex_);
        auto it = banners_.find(bannerKey);
        // A banner that is gone is reported before the scripted failure is considered. A scripted
        // failure leaves the banner in place and the count unchanged.
        if (it == banners_.end()) return kAXErrorInvalidUIElement;
        if (pressesFail_) return kAXErrorCannotComplete;
        ++pressCount_;
        // Copied out because erasing the entry destroys the Banner, and the identifier is still
        // needed after the lock ends.
        bundleIdentifier = it->second->bundleIdentifier;
        accessibility_.scriptedElements().remove(it->second->element);
        banners_.erase(it);
        layOut();
    }
    if (opens) {
        // Runs without the lock. Each running application with this identifier is activated; if
        // there is none, the press still succeeds.
        for (const auto& app : workspace_.runningApplications())
            if (app.bundleIdentifier == bundleIdentifier)
                workspace_.activate(app.processIdentifier, ActivationOptions::none);
    }
    return kAXErrorSuccess;
}

std::size_t SimNotificationCenter::bannerCount() const {
    std::lock_guard lock(mutex_);
    return banners_.size();
}

void SimNotificationCenter::setPressesFail(bool fail) {
    std::lock_guard lock(mutex_);
    pressesFail_ = fail;
}

int SimNotificationCenter::pressCount() const {
    std::lock_guard lock(mutex_);
    return pressCount_;
}

}  // namespace qvt::sim
