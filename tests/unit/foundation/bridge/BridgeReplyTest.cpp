/*
 * Pins down that a request gets one answer, whatever becomes of its BridgeReply. post() feeds a
 * script message to a real bridge, the bridge hands the reply to onRequest, and answers() reads
 * back the responses from the scripts evaluated in the view. The tests answer at once, answer
 * later, drop the reply, throw, or remove the view or the bridge first. A reply is moved from
 * holder to holder, and the duty to answer moves with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/bridge/BridgeReply.h"
#include "foundation/bridge/WebUIBridge.h"
#include "platform/sim/SimLog.h"
#include "platform/sim/SimRuntime.h"
#include "platform/sim/SimWebView.h"
#include "support/DeliveryScript.h"

namespace qvt {
namespace {

using Kind = ScriptMessage::BodyKind;

// What the page receives when a reply is destroyed unanswered. The id matches the one that post()
// sends with each request.
const BridgeResponse kDropped = BridgeResponse::failure("7", {"internal_error", "Request failed"});

// A bridge whose handler does what the test says with each request's reply.
class BridgeReplyTest : public testing::Test {
protected:
    // Returns all responses since evaluatedScripts was last cleared, so a test with several rounds
    // must clear the list between them. A script that is not a response delivery fails the test
    // and is left out.
    std::vector<BridgeResponse> answers(const sim::SimWebView& webView) const {
        std::vector<BridgeResponse> out;
        for (const auto& script : webView.evaluatedScripts) {
            auto delivered = test::readDeliveryScript(script);
            EXPECT_TRUE(delivered && delivered->eventName == "qvt:response") << script;
            if (!delivered) continue;
            if (auto response = BridgeResponse::fromJSON(delivered->detail))
                out.push_back(std::move(*response));
        }
        return out;
    }
    void post(const std::string& type = "calendar.events") {
        bridge->handleScriptMessage(
            {"qvtBridge", Kind::string, R"({"id":"7","type":")" + type + R"("})", view});
    }

    sim::SimRuntime runtime;
    sim::SimLog log;
    // The default takes the reply by value and lets it go, which counts as dropping it.
    std::function<void(BridgeReply)> onRequest = [](BridgeReply) {};
    // The handler looks up onRequest on each call, so a test can replace it without building a new
    // bridge.
    std::unique_ptr<WebUIBridge> bridge =
        std::make_unique<WebUIBridge>([this](const BridgeRequest&, const std::shared_ptr<WebView>&,
                                             BridgeReply reply) { onRequest(std::move(reply)); },
                                      log);
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
};

// The last case sends a response with the id "other" and still expects "7": the reply puts in the
// id of its own request, so a handler cannot answer somebody else's.
TEST_F(BridgeReplyTest, AnswersAtOnceWithTheRequestsIdWhateverTheResponseSays) {
    struct Case {
        const char* name;
        std::function<void(BridgeReply)> answer;
        BridgeResponse expected;
    };
    const std::vector<Case> cases = {
        {"succeed",
         [](BridgeReply r) {
             std::move(r).succeed(JSONValue::Object{{"n", 1}});
         },
         BridgeResponse::success("7", JSONValue::Object{{"n", 1}})},
        {"succeed without result", [](BridgeReply r) { std::move(r).succeed(); },
         BridgeResponse::success("7")},
        {"fail with result",
         [](BridgeReply r) {
             std::move(r).fail("permission_required", "No", JSONValue::Object{{"missing", 1}});
         },
         BridgeResponse::failure("7", {"permission_required", "No"}, JSONValue::Object{{"missing", 1}})},
        {"fail with an error",
         [](BridgeReply r) { std::move(r).fail(makeError("invalid_payload", "Missing id")); },
         BridgeResponse::failure("7", {"invalid_payload", "Missing id"})},
        {"send under another id", [](BridgeReply r) { std::move(r).send(BridgeResponse::success("other")); },
         BridgeResponse::success("7")},
    };
    for (const auto& c : cases) {
        // The cases share one view, so answers left from the previous case would be counted again.
        view->evaluatedScripts.clear();
        onRequest = c.answer;
        post();
        EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{c.expected}) << c.name;
    }
    // Each reply was destroyed after it had been answered, and that must not be reported as a
    // drop.
    EXPECT_FALSE(log.contains(LogLevel::error, "dropped"));
}

TEST_F(BridgeReplyTest, AnswersLaterThroughTheSameFunnelIntoTheSendingView) {
    auto other = std::make_shared<sim::SimWebView>();
    bridge->addWebView(other);
    ScopedTask later;
    onRequest = [&](BridgeReply reply) {
        EXPECT_TRUE(reply.isPending());
        // The closure may be copied, but there must be one reply only, so the copies share it
        // through a pointer.
        auto pending = std::make_shared<BridgeReply>(std::move(reply));
        // Due at 0.5 seconds: advancing by 0.49 must not trigger it, and the further 0.01 reaches
        // it exactly. The title contains an apostrophe, a newline and a line separator, characters
        // that would break a script string if they were not escaped.
        later = runtime.mainQueue().asyncAfter(0.5, [pending] {
            std::move(*pending).succeed(JSONValue::Object{{"title", "it's\n\u2028"}});
        });
    };
    post();
    runtime.advance(0.49);
    EXPECT_TRUE(view->evaluatedScripts.empty()) << "nothing until the work is done";
    runtime.advance(0.01);
    EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{BridgeResponse::success(
                                  "7", JSONValue::Object{{"title", "it's\n\u2028"}})});
    // The second view belongs to the same bridge, so its silence shows that a reply goes to the
    // sender and is not broadcast.
    EXPECT_TRUE(other->evaluatedScripts.empty());
}

TEST_F(BridgeReplyTest, ADroppedReplyAnswersInternalErrorOnceAndSaysSo) {
    std::optional<BridgeReply> kept;
    onRequest = [&](BridgeReply reply) { kept.emplace(std::move(reply)); };
    post("ai.chat");
    EXPECT_TRUE(view->evaluatedScripts.empty());
    // Leaves kept holding an emptied reply, so destroying it next must stay silent; the duty to
    // answer now lies with moved.
    BridgeReply moved = std::move(*kept);
    EXPECT_FALSE(kept->isPending());
    kept.reset();  // a moved-from reply owes nothing
    EXPECT_TRUE(view->evaluatedScripts.empty());
    { BridgeReply last = std::move(moved); }
    EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{kDropped});
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge reply dropped unanswered id=7 type=ai.chat"));

    // Replacing a pending reply by assignment drops the replaced one.
    view->evaluatedScripts.clear();
    std::vector<BridgeReply> replies;
    onRequest = [&](BridgeReply reply) { replies.push_back(std::move(reply)); };
    post();
    post();
    // The first request is answered with the error at this point, and replies[0] now stands for
    // the second. Its success below brings the count to two, one answer for each request.
    replies[0] = std::move(replies[1]);
    EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{kDropped});
    std::move(replies[0]).succeed();
    EXPECT_EQ(answers(*view).size(), 2u);
}

TEST_F(BridgeReplyTest, AReplyToAViewThatIsGoneOrABridgeThatIsGoneDoesNothing) {
    std::vector<BridgeReply> replies;
    onRequest = [&](BridgeReply reply) { replies.push_back(std::move(reply)); };
    post();
    post();
    // Shows that the two pending replies do not keep the view alive; otherwise a closed panel
    // would linger until its work was done.
    std::weak_ptr<sim::SimWebView> watch = view;
    view.reset();  // the panel closed while the work ran
    ASSERT_TRUE(watch.expired());
    std::move(replies[0]).succeed();
    // A view closed in the meantime is an ordinary event, so it is logged at debug level and not
    // as an error.
    EXPECT_TRUE(log.contains(LogLevel::debug, "bridge reply not delivered: web view gone id=7"));
    EXPECT_FALSE(log.contains(LogLevel::error, "bridge reply"));

    view = std::make_shared<sim::SimWebView>();
    post();
    bridge.reset();
    // Index 2 is the request posted to the new view. Index 1 still waits for the old view and is
    // destroyed by the clear below, so answering and dropping are both tried without a bridge.
    std::move(replies[2]).succeed();
    replies.clear();  // the second reply is dropped with no bridge left to answer through
    EXPECT_TRUE(view->evaluatedScripts.empty());
}

TEST_F(BridgeReplyTest, AHandlerThatThrowsIsAnsweredOnceWhereverItsReplyWent) {
    // The reply is destroyed while the exception unwinds, and the bridge also catches the
    // exception. The page must still get one error, not one from each.
    onRequest = [](BridgeReply) { throw std::runtime_error("boom"); };
    post();
    EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{kDropped});
    EXPECT_TRUE(log.contains(LogLevel::error, "bridge handler failed type=calendar.events error=boom"));

    // A handler that handed its reply on before throwing leaves the answer to whoever holds it.
    view->evaluatedScripts.clear();
    std::optional<BridgeReply> handedOn;
    onRequest = [&](BridgeReply reply) {
        handedOn.emplace(std::move(reply));
        // Throws something that is not a std::exception, so the bridge must survive that as well.
        // The reply has already moved to handedOn, so no error may be sent on its behalf.
        throw 42;
    };
    post();
    EXPECT_TRUE(view->evaluatedScripts.empty());
    std::move(*handedOn).succeed();
    EXPECT_EQ(answers(*view), std::vector<BridgeResponse>{BridgeResponse::success("7")});
}

// A detached reply has no bridge behind it, so even dropping it unanswered logs nothing here.
TEST_F(BridgeReplyTest, ADetachedReplyIsReadByNobody) {
    BridgeReply answered = BridgeReply::detached("menu-1");
    EXPECT_TRUE(answered.isPending());
    std::move(answered).succeed();
    { BridgeReply dropped = BridgeReply::detached("menu-2"); }
    EXPECT_TRUE(log.entries().empty());
}

// Moving the reply first is allowed and keeps it pending; the first succeed uses it up, and the
// second fails the check on pending_ and ends the process. The code runs in a child process, as
// death tests do, so the other tests go on.
TEST(BridgeReplyDeathTest, ASecondAnswerStopsTheProcess) {
    EXPECT_DEATH(
        {
            BridgeReply reply = BridgeReply::detached("1");
            BridgeReply taken = std::move(reply);
            std::move(taken).succeed();
            std::move(taken).succeed();
        },
        "check failed: pending_");
}

}  // namespace
}  // namespace qvt
