// The thumbnail service over the simulated Mac's capture, in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/sim/SimImages.h"
#include "taskbar/thumbnails/ThumbnailURL.h"
#include "unit/taskbar/thumbnails/ThumbnailFixture.h"

namespace qvt {
namespace {

using Service = WindowThumbnailService;

// The URL carries the 640 by 400 box asked for, while the picture keeps the window's own ratio
// inside it. 800x600 is limited by height, 400/600, giving 533x400; 1600x400 is limited by width,
// 640/1600, giving 640x160. Items come back in the order of the request and none is ready yet.
TEST_F(ThumbnailFixture, AnswersAtOnceThenDeliversEachPictureAtTheWindowsRatio) {
    auto notes = open("Notes", {800, 600});
    auto wide = open("Wide", {1600, 400});
    auto answer = request({notes, wide});
    ASSERT_EQ(answer.items.size(), 2u);
    EXPECT_EQ(answer.items[0].windowId, notes);
    EXPECT_FALSE(answer.items[0].isReady);
    EXPECT_EQ(parseThumbnailURL(answer.items[0].url), (ThumbnailURLTarget{notes, 640, 400}));
    EXPECT_TRUE(updates.empty()) << "nothing arrives before the queue runs";

    mac.runtime.runUntilIdle();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].sessionId, answer.sessionId);
    EXPECT_NE(updates[0].url, answer.items[0].url) << "a new picture is a new URL";
    const std::pair<std::int64_t, std::pair<int, int>> expected[] = {{notes, {533, 400}}, {wide, {640, 160}}};
    for (const auto& [id, size] : expected) {
        auto png = picture(id);
        ASSERT_TRUE(png) << id;
        auto decoded = sim::SimImages::decodePNG(*png);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(std::pair(decoded->width, decoded->height), size);
    }
    EXPECT_EQ(mac.screenCapture.lastConfiguration().width, 640);
    EXPECT_TRUE(mac.screenCapture.lastConfiguration().ignoresShadowsSingleWindow);
}

// Age alone decides between reuse and a new capture. At 1.5 seconds the answer is ready and no
// capture runs. A further second makes the picture 2.5 seconds old, so the same URL is still
// answered as ready, but one new capture follows and its update brings a new URL.
TEST_F(ThumbnailFixture, APictureAtMostTwoSecondsOldIsReused) {
    auto notes = open("Notes");
    request({notes});
    mac.runtime.runUntilIdle();
    const std::string url = updates.back().url;
    const int captures = mac.screenCapture.captureCount();

    mac.runtime.advance(1.5);
    auto again = request({notes});
    EXPECT_TRUE(again.items[0].isReady);
    EXPECT_EQ(again.items[0].url, url);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.screenCapture.captureCount(), captures);

    mac.runtime.advance(1.0);
    auto stale = request({notes});
    EXPECT_TRUE(stale.items[0].isReady) << "the old picture shows until the new one is there";
    EXPECT_EQ(stale.items[0].url, url);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.screenCapture.captureCount(), captures + 1);
    EXPECT_NE(updates.back().url, url);
}

// A URL given out twice for different content could leave a web view showing the old picture. Each
// round notes four URLs, the answer and the update for two windows, so after three rounds the set
// must hold all 12. A repeat would make the set smaller than the counter.
TEST_F(ThumbnailFixture, RevisionsAreNeverReusedAcrossEntriesAndSessions) {
    auto notes = open("Notes");
    auto other = open("Other");
    std::set<std::string> urls;
    std::size_t handedOut = 0;
    auto remember = [&](const std::string& url) {
        urls.insert(url);
        ++handedOut;
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& item : request({notes}).items) remember(item.url);
        mac.runtime.runUntilIdle();
        remember(updates.back().url);
        // Long enough for the entry to be dropped, so the next round makes it afresh.
        mac.runtime.advance(21);
        for (const auto& item : request({other}).items) remember(item.url);
        mac.runtime.runUntilIdle();
        remember(updates.back().url);
        // The request for the other window, made 21 seconds after the last use of this one, has
        // dropped the idle entry. Without this check the test could pass on a surviving entry and
        // prove nothing about entries that are made again.
        EXPECT_FALSE(entry(notes)) << "pruned in round " << round;
        mac.runtime.advance(21);
    }
    EXPECT_EQ(urls.size(), handedOut);
}

// A failure must not replace the picture, change its URL or count as a refresh. The URL stays the
// same because the content behind it does.
TEST_F(ThumbnailFixture, AFailedCaptureKeepsTheLastGoodPicture) {
    auto notes = open("Notes");
    request({notes});
    mac.runtime.runUntilIdle();
    const auto good = picture(notes);
    ASSERT_TRUE(good);
    const std::string goodURL = updates.back().url;

    mac.screenCapture.failCapture(static_cast<std::uint32_t>(notes), true);
    // Three seconds take the picture past its two-second life; a fresher one would be reused and
    // the failing capture never tried.
    mac.runtime.advance(3);
    request({notes});
    mac.runtime.runUntilIdle();
    ASSERT_EQ(updates.size(), 2u) << "the attempt is still reported";
    EXPECT_EQ(updates.back().url, goodURL);
    EXPECT_EQ(picture(notes), good);
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "thumbnail failed windowId="));

    // Still stale, so the next request tries again.
    mac.screenCapture.failCapture(static_cast<std::uint32_t>(notes), false);
    // No time passes between the failure and this request. It captures again only because the
    // failed attempt left the picture's age as it was.
    auto retry = request({notes});
    EXPECT_TRUE(retry.items[0].isReady);
    mac.runtime.runUntilIdle();
    EXPECT_NE(updates.back().url, goodURL);
}

// With no earlier picture to keep, a failure does move the URL on, unlike a failure that follows a
// good capture. The next answer repeats that new URL, is still not ready, and starts another
// capture at once, with no waiting time after a failure.
TEST_F(ThumbnailFixture, AWindowNeverCapturedReportsItsFailureAndIsAskedAgain) {
    auto notes = open("Notes");
    mac.screenCapture.failCapture(static_cast<std::uint32_t>(notes), true);
    auto first = request({notes});
    mac.runtime.runUntilIdle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_NE(updates[0].url, first.items[0].url);
    EXPECT_FALSE(picture(notes));
    const int captures = mac.screenCapture.captureCount();
    auto next = request({notes});
    EXPECT_FALSE(next.items[0].isReady);
    EXPECT_EQ(next.items[0].url, updates[0].url);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.screenCapture.captureCount(), captures + 1);
}

// A capture belongs to the session that asked for it, and its result counts only while that
// session is the active one. Both ways of losing that place are tried: an explicit end, and a
// newer request that takes over.
TEST_F(ThumbnailFixture, CapturesThatFinishAfterTheirSessionEndedAreDropped) {
    auto notes = open("Notes");
    auto other = open("Other");
    mac.screenCapture.setCaptureDelay(0.5);

    auto ended = request({notes});
    // This starts the capture but does not wait out its half-second delay, so the session ends
    // with the capture still under way. The later advance of 0.6 seconds lets it finish.
    mac.runtime.runUntilIdle();
    service->endSession(ended.sessionId);
    EXPECT_FALSE(service->activeSessionId());
    mac.runtime.advance(0.6);
    EXPECT_TRUE(updates.empty());
    EXPECT_FALSE(picture(notes)) << "nothing of an ended session is stored";

    auto replaced = request({notes});
    mac.runtime.runUntilIdle();
    // The new request replaces the live session without any call to endSession. The capture for
    // the first window is already running and finishes unreported, so the single update is for the
    // second window.
    auto current = request({other});
    mac.runtime.advance(2);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].sessionId, current.sessionId);
    EXPECT_EQ(updates[0].windowId, other);
    EXPECT_NE(replaced.sessionId, current.sessionId);
}

// The wait covers both steps, getting the window list and taking the picture. A 1.5 second delay
// is reported as a failure at 1.0, and the answer that lands at 1.5 must neither store a picture
// nor send a second update.
TEST_F(ThumbnailFixture, AnAnswerAfterTheOneSecondWaitIsIgnored) {
    auto notes = open("Notes");
    mac.screenCapture.setCaptureDelay(1.5);
    request({notes});
    mac.runtime.advance(1.0);
    ASSERT_EQ(updates.size(), 1u) << "the wait ended: reported without a picture";
    EXPECT_FALSE(picture(notes));
    mac.runtime.advance(1.0);
    EXPECT_EQ(updates.size(), 1u);
    EXPECT_FALSE(picture(notes)) << "the late picture is not stored";

    mac.screenCapture.setCaptureDelay(0);
    mac.screenCapture.setShareableContentDelay(1.5);
    // Five idle seconds outlast the short time a window list is reused. Otherwise the earlier list
    // would serve and the new delay would never be met.
    mac.runtime.advance(5);
    request({notes});
    mac.runtime.advance(1.0);
    EXPECT_EQ(updates.size(), 2u) << "a window list that does not come in time finds no window";
    mac.runtime.advance(1.0);
    EXPECT_EQ(updates.size(), 2u);
}

// The permission is checked ahead of any system call, so both counters stay at zero and the user
// sees no prompt. The request is still answered with one update, so a caller waiting for it is not
// left hanging.
TEST_F(ThumbnailFixture, WithoutScreenRecordingNothingIsCapturedOrAsked) {
    mac.privacy.revoke(sim::PrivacyService::screenCapture);
    auto notes = open("Notes");
    request({notes});
    mac.runtime.runUntilIdle();
    EXPECT_EQ(updates.size(), 1u);
    EXPECT_FALSE(picture(notes));
    EXPECT_EQ(mac.screenCapture.captureCount(), 0);
    EXPECT_EQ(mac.screenCapture.shareableContentCount(), 0);
    EXPECT_EQ(mac.privacy.promptCount(sim::PrivacyService::screenCapture), 0);
}

// Five captures of half a second each start in pairs: two at 0, two more at 0.5 and the last at
// 1.0, so all are reported by 1.5.
TEST_F(ThumbnailFixture, AtMostTwoCapturesRunAtOnce) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(open("Window " + std::to_string(i)));
    mac.screenCapture.setCaptureDelay(0.5);
    request(ids);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.screenCapture.captureCount(), 2);
    // The count includes captures already running: two under way and three waiting.
    EXPECT_EQ(service->queuedCaptureCount(), 5);
    mac.runtime.advance(0.5);
    EXPECT_EQ(mac.screenCapture.captureCount(), 4);
    mac.runtime.advance(0.5);
    EXPECT_EQ(mac.screenCapture.captureCount(), 5);
    mac.runtime.advance(0.5);
    EXPECT_EQ(updates.size(), 5u);
    EXPECT_EQ(mac.screenCapture.shareableContentCount(), 2)
        << "the two first captures ask; the list then serves for a second";
}

// No windows are opened here, because an entry is made for each identifier asked for, whether or
// not a window answers to it. Idle entries are dropped while a later request is handled.
TEST_F(ThumbnailFixture, TheCacheDropsIdleEntriesAndKeepsTheNinetySixMostRecent) {
    request({1});
    mac.runtime.advance(20.5);
    request({2});
    EXPECT_FALSE(entry(1)) << "unused for 20.5 s";
    EXPECT_EQ(service->entryCount(), 1u);
    mac.runtime.advance(0.1);

    // Windows 2 to 98 make 97 entries, one over the bound. The 0.1 second steps give each a
    // distinct time of last use, and the whole loop stays under ten seconds, far from the 20.5
    // that dropped window 1.
    for (std::int64_t id = 3; id <= 98; ++id) {
        request({id});
        mac.runtime.advance(0.1);
    }
    // Window 2 was used least recently of the 97.
    EXPECT_EQ(service->entryCount(), 96u);
    EXPECT_FALSE(entry(2));
    EXPECT_TRUE(entry(3));
    EXPECT_TRUE(entry(98));
}

// A request for no windows still opens a session, replacing any earlier one, and queues nothing.
// Ending a session takes effect only when the identifier matches the live one, so a late call for
// an old session cannot stop its successor.
TEST_F(ThumbnailFixture, SessionsStartAndEndAsAsked) {
    auto empty = request({});
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(service->activeSessionId(), empty.sessionId);
    EXPECT_EQ(service->queuedCaptureCount(), 0);
    EXPECT_EQ(empty.sessionId.size(), 36u);

    auto notes = open("Notes");
    auto live = request({notes, notes});
    EXPECT_EQ(live.items.size(), 2u) << "a repeated window gives two items";
    service->endSession("not-the-live-one");
    EXPECT_EQ(service->activeSessionId(), live.sessionId);
    mac.runtime.runUntilIdle();
    EXPECT_FALSE(updates.empty());
}

TEST(ThumbnailPixelSize, IsTheCeilingOfPointsTimesScaleWithinBounds) {
    struct Case {
        double width, height, scale;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    const Case cases[] = {
        {320, 200, 2, {640, 400}}, {0, 60, 2, {1, 120}},       {100.2, 50.1, 1, {101, 51}},
        {NAN, 10, 1, {1, 10}},     {1e300, 10, 1, {8192, 10}}, {INFINITY, -INFINITY, 1, {8192, 1}},
        {80, 60, 1.5, {120, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Service::pixelSize(c.width, c.height, c.scale), c.expected) << c.width;
}

}  // namespace
}  // namespace qvt
