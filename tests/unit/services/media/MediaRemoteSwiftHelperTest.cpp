/*
 * Checks how requests travel to a helper child process and how their answers come back, including
 * time-outs, crashes and failed starts. A request is queued on the runtime, starts the child if
 * none is running and goes out as a line with its own id; the reply with that id completes it.
 * Time is simulated, so nothing moves until a test advances the runtime or runs it until idle. An
 * empty answer means no reply was obtained, for instance after a time-out, while a child that ends
 * gives a response with ok false and the error "terminated".
 */
#include <gtest/gtest.h>

#include "platform/sim/SimMac.h"
#include "services/media/MediaRemoteSwiftHelper.h"
#include "unit/services/media/ScriptedMediaHelper.h"

namespace qvt {
namespace {

using Answer = std::optional<MediaRemoteSwiftNowPlayingResponse>;
using test::ScriptedMediaHelper;

class MediaRemoteSwiftHelperTest : public ::testing::Test {
protected:
    // The helper is created by its member initialiser before this body installs the program. That
    // works because the child is not started until the first request is handled.
    MediaRemoteSwiftHelperTest() {
        scripted.info = JSONValue::Object{{"title", "Song"}, {"playbackRate", 1}};
        scripted.pid = 812;
        scripted.install(mac);
    }

    // Sends a request; the answer lands in the returned slot once it comes.
    std::shared_ptr<std::vector<Answer>> send(double timeout = 0.35, std::string type = "nowPlaying",
                                              JSONValue::Object fields = {}) {
        // The slot is shared with the callback, so an answer still has somewhere to go when the
        // test has discarded the returned pointer. It is a list, not a single value, so that a
        // second answer would show.
        auto answers = std::make_shared<std::vector<Answer>>();
        helper->request(std::move(type), std::move(fields), timeout,
                        [answers](Answer answer) { answers->push_back(std::move(answer)); });
        return answers;
    }
    // Looks up the child running at this moment, so after a restart it gives the successor. Keep
    // the pointer to hold on to an earlier one.
    std::shared_ptr<sim::SimChild> child() { return mac.children.running(ScriptedMediaHelper::kPath); }
    // The runtime must have handled the request first: the list is filled when the child receives
    // it, and back() needs at least one entry.
    std::string lastId() const { return *scripted.requests.back().at("id").asString(); }

    // The declaration order matters: the helper is built last from the Mac's parts and is
    // destroyed first.
    sim::SimMac mac;
    ScriptedMediaHelper scripted;
    std::shared_ptr<MediaRemoteSwiftHelper> helper =
        MediaRemoteSwiftHelper::create(mac.runtime, mac.children, mac.log, {ScriptedMediaHelper::kPath, {}});
};

TEST_F(MediaRemoteSwiftHelperTest, StartsTheChildOnTheFirstRequestAndKeepsItForTheNext) {
    scripted.delay = 0.05;
    auto first = send();
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 0)
        << "nothing happens on the caller's thread";
    // This both starts the child and reaches the moment at which the scripted reply is due.
    mac.runtime.advance(0.05);
    ASSERT_EQ(first->size(), 1u);
    ASSERT_TRUE(first->front());
    EXPECT_TRUE(first->front()->ok);
    EXPECT_EQ(first->front()->pid, 812);
    EXPECT_EQ(*first->front()->info->at("title").asString(), "Song");

    auto second = send(0.35, "command", {{"command", 4}});
    mac.runtime.advance(0.05);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 1);
    EXPECT_EQ(scripted.requestTypes(), (std::vector<std::string>{"nowPlaying", "command"}));
    EXPECT_EQ(scripted.requests.back().at("command"), JSONValue(4));
    EXPECT_NE(*scripted.requests.front().at("id").asString(), lastId()) << "every request has its own id";
}

// The request times out at 0.2 while its reply is due at 0.5. The second advance lets that reply
// arrive, and its id no longer belongs to a waiting request.
TEST_F(MediaRemoteSwiftHelperTest, AnswersNoneAtTheTimeoutAndDropsTheLateReply) {
    scripted.delay = 0.5;
    auto answers = send(0.2);
    mac.runtime.advance(0.2);
    ASSERT_EQ(answers->size(), 1u);
    EXPECT_FALSE(answers->front()) << "timed out";
    mac.runtime.advance(0.3);
    EXPECT_EQ(answers->size(), 1u) << "the late reply changes nothing";

    scripted.delay = 0;
    auto next = send(0.2);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(next->size(), 1u);
    EXPECT_TRUE(next->front()) << "the helper goes on serving";
}

TEST_F(MediaRemoteSwiftHelperTest, AChildThatStopsAnsweringIsKilledAndReplaced) {
    scripted.isSilent = true;
    // Stops one short of the limit, so the child is still running afterwards and the next time-out
    // is the one that counts.
    for (int request = 1; request < MediaRemoteSwiftHelper::kUnansweredLimit; ++request) {
        auto answers = send(0.2);
        mac.runtime.advance(0.2);
        ASSERT_EQ(answers->size(), 1u);
        EXPECT_FALSE(answers->front());
    }
    auto stuck = child();
    ASSERT_TRUE(stuck);
    // Its time-out is far beyond the 0.2 that passes, so an answer can only come from the killing
    // of the child.
    auto waiting = send(5.0);
    auto last = send(0.2);
    mac.runtime.advance(0.2);
    ASSERT_EQ(last->size(), 1u);
    // The request that reaches the limit gets the empty answer of a time-out, unlike the one still
    // waiting, which is told that the child was terminated.
    EXPECT_FALSE(last->front()) << "timed out";
    ASSERT_EQ(waiting->size(), 1u);
    EXPECT_EQ(waiting->front()->error, "terminated") << "the killed child's requests are answered at once";
    EXPECT_TRUE(mac.log.contains(LogLevel::error, "Media helper stopped answering"));

    scripted.isSilent = false;
    auto next = send();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 2);
    ASSERT_EQ(next->size(), 1u);
    ASSERT_TRUE(next->front());
    EXPECT_TRUE(next->front()->ok);
}

// An answer must set the count of unanswered requests back to zero. If it merely went on growing,
// the time-outs of the three rounds would add up and the child would be replaced.
TEST_F(MediaRemoteSwiftHelperTest, AnAnswerBetweenTimeOutsKeepsTheChild) {
    for (int round = 0; round < 3; ++round) {
        scripted.isSilent = true;
        for (int request = 1; request < MediaRemoteSwiftHelper::kUnansweredLimit; ++request) {
            send(0.2);
            mac.runtime.advance(0.2);
        }
        scripted.isSilent = false;
        auto answered = send();
        mac.runtime.runUntilIdle();
        ASSERT_TRUE(answered->front());
    }
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 1);
}

TEST_F(MediaRemoteSwiftHelperTest, DeliversTwoRepliesOfOneReadAndAReplySplitOverTwo) {
    // A silent child still records its requests, so the test can take their ids and write the
    // replies by hand.
    scripted.isSilent = true;
    auto first = send();
    mac.runtime.runUntilIdle();
    // Taken before the second request is sent, since lastId() then moves on.
    auto firstId = lastId();
    auto second = send();
    mac.runtime.runUntilIdle();
    auto secondId = lastId();
    // Both replies arrive in a single read and must reach their own requests by id.
    child()->output(R"({"id":")" + firstId + R"(","ok":true,"info":null,"pid":1})" + "\n" + R"({"id":")" +
                    secondId + R"(","ok":false,"error":"unsupported_request"})" + "\n");
    mac.runtime.runUntilIdle();
    ASSERT_EQ(first->size(), 1u);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(second->front()->error, "unsupported_request");

    auto third = send();
    mac.runtime.runUntilIdle();
    // The line breaks off within the word "true", so neither half can be parsed alone.
    child()->output(R"({"id":")" + lastId() + R"(","ok":tr)");
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(third->empty()) << "half a line is no answer yet";
    // This completes the reply and adds a line that is not JSON, which must not disturb the answer
    // before it.
    child()->output("ue}\nnot json\n");
    mac.runtime.runUntilIdle();
    ASSERT_EQ(third->size(), 1u);
    EXPECT_TRUE(third->front()->ok);
}

TEST_F(MediaRemoteSwiftHelperTest, AChildThatEndsAnswersWaitingRequestsAtOnceAndIsStartedAgain) {
    scripted.isSilent = true;
    auto waiting = send(0.45);
    mac.runtime.advance(0.1);
    // The child ends at 0.1, well before the time-out at 0.45, so the answer below comes from its
    // end.
    child()->exit(1);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(waiting->size(), 1u);
    ASSERT_TRUE(waiting->front());
    EXPECT_FALSE(waiting->front()->ok);
    EXPECT_EQ(waiting->front()->error, "terminated");
    // Passes the old deadline to show that completing a request also settles its time-out.
    mac.runtime.advance(1.0);
    EXPECT_EQ(waiting->size(), 1u) << "the time-out does not answer a second time";

    scripted.isSilent = false;
    auto next = send();
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 2);
    ASSERT_EQ(next->size(), 1u);
    EXPECT_TRUE(next->front()->ok);
}

TEST_F(MediaRemoteSwiftHelperTest, AWriteToAChildThatHasGoneFailsTheRequestAtOnce) {
    // Completes one request so that a child is running and the helper believes it can write to it.
    auto first = send();
    mac.runtime.runUntilIdle();
    // The child is gone, but word of its end has not arrived yet.
    child()->exit(0, 0.3);
    // The end is reported after 0.3 and the time-out comes after 0.45. No time passes here, so the
    // failed write itself must have completed the request, and with an empty answer instead of
    // "terminated".
    auto answers = send(0.45);
    mac.runtime.runUntilIdle();
    ASSERT_EQ(answers->size(), 1u) << "completed without waiting for the time-out";
    EXPECT_FALSE(answers->front());
}

// The end of the first child must be handled for that child alone. If it cleared the current one,
// the reply written by the successor would find no waiting request.
TEST_F(MediaRemoteSwiftHelperTest, WordOfAnOldChildsEndDoesNotDisturbItsSuccessor) {
    scripted.isSilent = true;
    auto first = send(0.45);
    mac.runtime.runUntilIdle();
    child()->exit(0, 0.0);
    mac.runtime.runUntilIdle();
    auto second = send(0.45);
    mac.runtime.runUntilIdle();
    auto successor = child();
    ASSERT_TRUE(successor);
    successor->output(R"({"id":")" + lastId() + R"(","ok":true})" + "\n");
    mac.runtime.runUntilIdle();
    ASSERT_EQ(second->size(), 1u);
    EXPECT_TRUE(second->front()->ok);
}

// Two ways in which the child cannot be started; both must switch the helper off for good.
struct DisabledCase {
    const char* name;
    bool isInstalled;
    bool failsToLaunch;
    const char* logLine;
};

// The fixture already brings in Test, so the parameter is added through the interface class.
class MediaHelperDisabled : public MediaRemoteSwiftHelperTest,
                            public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(MediaHelperDisabled, AnswersNoneForEveryRequestAndNeverTriesAgain) {
    const auto& c = GetParam();
    if (!c.isInstalled) mac.children.removeProgram(ScriptedMediaHelper::kPath);
    mac.children.failLaunches(ScriptedMediaHelper::kPath, c.failsToLaunch);
    auto first = send();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(first->size(), 1u);
    EXPECT_FALSE(first->front());
    EXPECT_TRUE(mac.log.contains(c.logLine));

    // Removes both causes, so that a second attempt would succeed. The empty answer and the spawn
    // count of 0 then prove that no attempt is made.
    mac.children.failLaunches(ScriptedMediaHelper::kPath, false);
    scripted.install(mac);
    auto second = send();
    mac.runtime.runUntilIdle();
    ASSERT_EQ(second->size(), 1u);
    EXPECT_FALSE(second->front()) << "disabled for good";
    EXPECT_EQ(mac.children.spawnCount(ScriptedMediaHelper::kPath), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaHelperDisabled,
    ::testing::Values(DisabledCase{"Missing", false, false, "Swift executable not found at"},
                      DisabledCase{"LaunchFails", true, true, "Failed to start swift helper"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaRemoteSwiftHelperTest, AReleasedHelperAnswersNothingMore) {
    scripted.delay = 0.1;
    auto answers = send();
    // Gets the request to the child first, so that a reply is truly on its way when the helper is
    // released.
    mac.runtime.runUntilIdle();
    helper.reset();
    // Passes both the reply at 0.1 and the time-out at 0.35. Neither runs the callback, so a
    // caller cannot count on an answer after letting go of the helper.
    mac.runtime.advance(1.0);
    EXPECT_TRUE(answers->empty());
}

}  // namespace
}  // namespace qvt
