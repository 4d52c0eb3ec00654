/*
 * Drives an icon cache against a simulated Mac and checks what it answers before and after the
 * drawing is done. A request returns at once, with the placeholder while nothing better is known,
 * and leaves the work queued. That work runs when a test calls runUntilIdle, which also delivers
 * the notification, so a test requests, runs the queues, and then requests again to see the
 * outcome. The fixture records the notified paths in order and whether they arrived on the main
 * queue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/encoding/Base64.h"
#include "foundation/icons/AppIconCache.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

using sim::SimAppSpec;
using sim::SimBitmap;
using sim::SimImages;
using sim::SimMac;

constexpr SimBitmap::Pixel kRed{255, 0, 0, 255};
const std::string kPlaceholder(AppIconCache::placeholderBase64);

// Caches made from one SimMac share its runtime and its image port, so a single runUntilIdle runs
// the work of all of them and drawCount adds up their drawings.
AppIconCache::Ports portsOf(SimMac& mac) {
    return {mac.runtime, mac.log, mac.bundles, mac.files, mac.images};
}

// The picture behind an icon text.
SimBitmap decodeIcon(const std::string& base64) {
    auto png = decodeBase64(base64);
    EXPECT_TRUE(png.has_value());
    // The ASSERT macros need a function that returns void, so a failure is recorded with EXPECT
    // and a default bitmap is returned; the caller's own checks then go on with that.
    if (!png) return {};
    auto bitmap = SimImages::decodePNG(*png);
    EXPECT_TRUE(bitmap.ok());
    return bitmap ? *bitmap : SimBitmap{};
}

class AppIconCacheTest : public testing::Test {
protected:
    void SetUp() override {
        cache_ = AppIconCache::create(portsOf(mac_));
        cache_->setOnIconUpdated([this](const std::string& path) {
            updates_.push_back(path);
            // Once false this stays false, so a single notification off the main queue is still
            // visible after later ones that arrive correctly.
            updatesOnMain_ = updatesOnMain_ && mac_.runtime.mainQueue().isCurrent();
        });
    }

    std::string install(SimAppSpec spec) {
        auto path = mac_.workspace.installApp(spec);
        EXPECT_TRUE(path.ok());
        return path ? *path : std::string();
    }
    // The picture has a single colour, so scaling it from 64 to 32 pixels leaves the centre pixel
    // exactly kRed. Tests that install several apps pass different names, which gives each its own
    // bundle and identifier.
    std::string installRedApp(const std::string& name = "Red") {
        return install({.name = name,
                        .bundleIdentifier = "com.example." + name,
                        .iconFile = "AppIcon",
                        .resources = {{"AppIcon.icns", SimImages::solidPNG(64, kRed)}}});
    }

    // Declared before cache_, hence built first and destroyed after it: the cache is created from
    // the ports of this object.
    SimMac mac_;
    std::shared_ptr<AppIconCache> cache_;
    std::vector<std::string> updates_;
    bool updatesOnMain_ = true;
};

TEST_F(AppIconCacheTest, PlaceholderIsAnOpaqueGrey32By32PNGWithABorder) {
    // 148 base64 characters are 37 groups of four, so the whole PNG takes at most 111 bytes.
    EXPECT_EQ(kPlaceholder.size(), 148u);
    auto bitmap = decodeIcon(kPlaceholder);
    // The size must hold before the loop reads pixels up to (31, 31), so a mismatch ends the test
    // here.
    ASSERT_EQ(bitmap.width, 32);
    ASSERT_EQ(bitmap.height, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The border is one pixel wide: (0, 5) is the darker 140 grey, (1, 5) already the
            // lighter 226.
            bool border = x == 0 || y == 0 || x == 31 || y == 31;
            auto expected =
                border ? SimBitmap::Pixel{140, 140, 140, 255} : SimBitmap::Pixel{226, 226, 226, 255};
            ASSERT_EQ(bitmap.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(AppIconCacheTest, AnswersThePlaceholderFirstThenTheRenderedIconAfterOneNotification) {
    auto path = installRedApp();
    EXPECT_EQ(cache_->iconBase64(path), kPlaceholder);
    EXPECT_EQ(cache_->iconBase64(path), kPlaceholder);  // still rendering: nothing more is queued
    // Nothing may be drawn or reported inside the request itself; both happen only once the queues
    // run.
    EXPECT_TRUE(updates_.empty());
    EXPECT_EQ(mac_.images.drawCount(), 0);

    mac_.runtime.runUntilIdle();
    EXPECT_EQ(updates_, std::vector<std::string>{path});
    EXPECT_TRUE(updatesOnMain_);
    EXPECT_EQ(mac_.images.drawCount(), 1);

    auto icon = cache_->iconBase64(path);
    EXPECT_NE(icon, kPlaceholder);
    auto bitmap = decodeIcon(icon);
    EXPECT_EQ(bitmap.width, 32);
    EXPECT_EQ(bitmap.height, 32);
    EXPECT_EQ(bitmap.at(16, 16), kRed);

    // Cached for good: no further render or notification.
    EXPECT_EQ(cache_->iconBase64(path + "/"), icon);
    // The path with a trailing slash has to share the entry of the plain one. Were it a key of its
    // own, the answer would have been the placeholder, and this run would draw and report a second
    // time.
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(mac_.images.drawCount(), 1);
    EXPECT_EQ(updates_.size(), 1u);
    const auto& labels = mac_.runtime.queueLabels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.appicon.render"), labels.end());
}

// One bundle layout and whether it leads to an icon of its own. For iconFile and iconName, nullopt
// means that there is no such entry, which is a different case from an entry that is empty. The
// resources map file names, which may include a subfolder, to their bytes.
struct BundleCase {
    const char* name;
    std::optional<std::string> iconFile;
    std::optional<std::string> iconName;
    std::map<std::string, std::vector<std::uint8_t>> resources;
    bool rendered;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BundleCase& c, std::ostream* out) {
    *out << c.name;
}

class AppIconCacheBundles : public AppIconCacheTest, public testing::WithParamInterface<BundleCase> {};

TEST_P(AppIconCacheBundles, RenderTheNamedIconOrKeepThePlaceholder) {
    const auto& c = GetParam();
    auto path = install({.name = "Sample",
                         .bundleIdentifier = "com.example.sample",
                         .iconFile = c.iconFile,
                         .iconName = c.iconName,
                         .resources = c.resources});
    EXPECT_EQ(cache_->iconBase64(path), kPlaceholder);
    mac_.runtime.runUntilIdle();
    // Every outcome is reported, so the owner stops waiting for a better icon.
    EXPECT_EQ(updates_, std::vector<std::string>{path});
    auto icon = cache_->iconBase64(path);
    if (c.rendered) {
        EXPECT_EQ(decodeIcon(icon).at(16, 16), kRed);
    } else {
        EXPECT_EQ(icon, kPlaceholder);
    }
    // The outcome is remembered even when it is the placeholder: the lookup just above must not
    // have queued another try, so the count stays at one.
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(updates_.size(), 1u);
}

// These are PNG bytes although the cases store them under an .icns name, so a drawn icon here
// depends on the content being an image and not on the format that the extension suggests.
const auto kRedIcns = SimImages::solidPNG(48, kRed);
const std::vector<std::uint8_t> kGarbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'};

// An iconFile with text in it decides alone, with or without its extension. An empty one counts as
// absent: "" with the name "AppIcon" draws AppIcon.icns, while two empty entries draw nothing,
// even though a file called ".icns" exists. The closing lambda makes the case name part of the
// test name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Icons, AppIconCacheBundles,
    testing::Values(
        BundleCase{"IconFileWithoutExtension", "AppIcon", std::nullopt, {{"AppIcon.icns", kRedIcns}}, true},
        BundleCase{"IconFileWithExtension", "AppIcon.icns", std::nullopt, {{"AppIcon.icns", kRedIcns}}, true},
        BundleCase{"OnlyIconName", std::nullopt, "AppIcon", {{"AppIcon.icns", kRedIcns}}, true},
        BundleCase{"IconInALocalisationFolder",
                   "AppIcon",
                   std::nullopt,
                   {{"en.lproj/AppIcon.icns", kRedIcns}},
                   true},
        // The file entry wins over the name even when its file is missing.
        BundleCase{"IconFileMissingIconNamePresent", "Gone", "AppIcon", {{"AppIcon.icns", kRedIcns}}, false},
        BundleCase{"NoIconEntry", std::nullopt, std::nullopt, {{"AppIcon.icns", kRedIcns}}, false},
        BundleCase{"NamedFileMissing", "AppIcon", std::nullopt, {}, false},
        // Only asset catalogues: no icon file to draw.
        BundleCase{"AssetCatalogueOnly", std::nullopt, "AppIcon", {{"Assets.car", kGarbage}}, false},
        BundleCase{"IconFileNotAnImage", "AppIcon", std::nullopt, {{"AppIcon.icns", kGarbage}}, false},
        BundleCase{"IconFileOutsideTheBundle",
                   "../../../Red.app/Contents/Resources/AppIcon",
                   std::nullopt,
                   {},
                   false},
        BundleCase{"EmptyIconFileFallsBackToIconName", "", "AppIcon", {{"AppIcon.icns", kRedIcns}}, true},
        BundleCase{"EmptyIconEntries", "", "", {{".icns", kRedIcns}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppIconCacheTest, BundleWithoutInfoPlistOrFolderKeepsThePlaceholder) {
    // This bundle has its folders but no Info.plist, while the second path does not exist at all.
    // Both look like applications by name, so both are queued and reported, in the order of the
    // requests.
    auto bare = mac_.files.root() + "/Bare.app";
    ASSERT_TRUE(mac_.files.makeDirectory(bare + "/Contents/Resources").ok());
    auto missing = mac_.files.root() + "/Missing.app";
    cache_->iconBase64(bare);
    cache_->iconBase64(missing);
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(updates_, (std::vector<std::string>{bare, missing}));
    EXPECT_EQ(cache_->iconBase64(bare), kPlaceholder);
    EXPECT_EQ(cache_->iconBase64(missing), kPlaceholder);
}

TEST_F(AppIconCacheTest, UnreadableIconOrFailedDrawingKeepsThePlaceholder) {
    auto unreadable = installRedApp("Locked");
    // Reading is denied only after the install, which has to write into this folder first.
    mac_.files.denyReading(unreadable + "/Contents/Resources");
    cache_->iconBase64(unreadable);
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(cache_->iconBase64(unreadable), kPlaceholder);

    auto failing = installRedApp("Failing");
    // The switch belongs to the shared image port and is not turned back, so any drawing added
    // below this point would fail as well.
    mac_.images.failDrawing(true);
    cache_->iconBase64(failing);
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(cache_->iconBase64(failing), kPlaceholder);
    EXPECT_EQ(updates_, (std::vector<std::string>{unreadable, failing}));
}

TEST_F(AppIconCacheTest, PathsThatAreNotApplicationBundlesAnswerThePlaceholderAndAreNeverRendered) {
    auto document = mac_.files.homeDirectory() + "/Documents/report.pdf";
    ASSERT_TRUE(mac_.files.writeFile(document, "pdf").ok());
    // A folder named like a bundle but with another extension, or only the extension.
    auto loud = install({.name = "Loud",
                         .bundleIdentifier = "com.example.loud",
                         .iconFile = "AppIcon",
                         .resources = {{"AppIcon.icns", kRedIcns}}});
    // "Loud.apps" begins like a bundle name but does not end in .app, so a check that merely looks
    // for ".app" somewhere in the path would wrongly take it.
    auto other = mac_.files.root() + "/Loud.apps";
    ASSERT_TRUE(mac_.files.makeDirectory(other).ok());
    for (const auto& path : {document, other, mac_.files.root() + "/.app", mac_.files.root() + "/.APP",
                             std::string("/"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(cache_->iconBase64(path), kPlaceholder);
    }
    // Refused paths must leave no work behind: running the queues brings no notification and no
    // drawing, in contrast to a bundle without an icon, which is reported.
    mac_.runtime.runUntilIdle();
    EXPECT_TRUE(updates_.empty());
    EXPECT_EQ(mac_.images.drawCount(), 0);
    EXPECT_EQ(mac_.runtime.pendingTaskCount(), 0u);
    (void)loud;
}

TEST_F(AppIconCacheTest, ABundleWhoseExtensionIsInCapitalsHasItsOwnIcon) {
    auto lower = installRedApp("Loud");
    // Cuts the four characters of ".app", turning "Loud.app" into "Loud.APP". The folder is
    // renamed on disk before the first request, so the cache never sees the lower-case path.
    auto capitals = lower.substr(0, lower.size() - 4) + ".APP";
    std::filesystem::rename(lower, capitals);

    EXPECT_EQ(cache_->iconBase64(capitals), kPlaceholder);
    mac_.runtime.runUntilIdle();

    EXPECT_EQ(decodeIcon(cache_->iconBase64(capitals)).at(16, 16), kRed);
    EXPECT_EQ(updates_, std::vector<std::string>{capitals});
}

TEST_F(AppIconCacheTest, GenericIconIsThePlaceholder) {
    EXPECT_EQ(cache_->genericAppIconBase64(), kPlaceholder);
    EXPECT_EQ(cache_->genericAppIconBase64(), kPlaceholder);
    mac_.runtime.runUntilIdle();
    EXPECT_TRUE(updates_.empty());
}

TEST_F(AppIconCacheTest, ConcurrentRequestsForOnePathRenderOnce) {
    auto path = installRedApp();
    std::vector<std::thread> callers;
    // Sized before any thread starts, so the elements do not move while the threads write. Each
    // lambda refers to its own element, and the answers are read only after every join.
    std::vector<std::string> answers(8);
    for (auto& answer : answers) callers.emplace_back([&] { answer = cache_->iconBase64(path); });
    for (auto& caller : callers) caller.join();
    for (const auto& answer : answers) EXPECT_EQ(answer, kPlaceholder);

    // Eight requests for the same path end in one drawing and one notification; a check and an
    // insert that were not done as one step could queue several.
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(mac_.images.drawCount(), 1);
    EXPECT_EQ(updates_, std::vector<std::string>{path});
}

TEST_F(AppIconCacheTest, ACacheGoneBeforeItsRenderRendersNothing) {
    auto path = installRedApp();
    cache_->iconBase64(path);
    // Gives up the fixture's reference while the render is still queued. The queued task must
    // neither keep the cache alive nor touch it once it is gone.
    cache_.reset();
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(mac_.images.drawCount(), 0);
    EXPECT_TRUE(updates_.empty());
}

TEST_F(AppIconCacheTest, RendersWithoutACallbackAndReportsToOneSetLater) {
    // A second cache is needed because SetUp has already given the fixture's one a callback.
    auto cache = AppIconCache::create(portsOf(mac_));
    auto path = installRedApp();
    cache->iconBase64(path);
    mac_.runtime.runUntilIdle();
    EXPECT_NE(cache->iconBase64(path), kPlaceholder);

    auto other = installRedApp("Other");
    cache->iconBase64(other);
    std::vector<std::string> late;
    // Set after the request but before the queues run, and still told of the new path. The first
    // path is not reported again, since its drawing finished while there was no callback.
    cache->setOnIconUpdated([&](const std::string& p) { late.push_back(p); });
    mac_.runtime.runUntilIdle();
    EXPECT_EQ(late, std::vector<std::string>{other});
}

TEST_F(AppIconCacheTest, ALookupTellsAnIconStillDrawnFromOneThatWillNeverCome) {
    using State = AppIconCache::IconState;
    auto withIcon = installRedApp();
    auto withoutIcon = install({.name = "Bare", .bundleIdentifier = "com.example.Bare"});
    auto failing = installRedApp("Failing");
    mac_.files.denyReading(failing + "/Contents/Resources/AppIcon.icns");
    struct Case {
        std::string path;
        State first;
        State drawn;
    };
    // A bundle starts as rendering and ends as own or none. A path that is no bundle is none from
    // the first lookup, because nothing will ever be drawn for it.
    const Case cases[] = {
        {withIcon, State::rendering, State::own},
        {withoutIcon, State::rendering, State::none},
        {failing, State::rendering, State::none},
        {"/Users/me/Documents/report.pdf", State::none, State::none},
    };
    for (const auto& c : cases) {
        auto first = cache_->lookupIcon(c.path);
        EXPECT_EQ(first.state, c.first) << c.path;
        EXPECT_EQ(first.base64, kPlaceholder) << c.path;
    }
    mac_.runtime.runUntilIdle();
    for (const auto& c : cases) {
        auto drawn = cache_->lookupIcon(c.path);
        EXPECT_EQ(drawn.state, c.drawn) << c.path;
        // Both ways of asking must agree, and the text differs from the placeholder exactly when
        // the state is own.
        EXPECT_EQ(drawn.base64, cache_->iconBase64(c.path)) << c.path;
        EXPECT_EQ(drawn.base64 == kPlaceholder, c.drawn != State::own) << c.path;
    }
}

}  // namespace
}  // namespace qvt
