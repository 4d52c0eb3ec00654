/*
 * Lets tests run the composed shell on a simulated Mac and read back what its bridge sent to a web
 * view. The bridge answers by evaluating scripts, so a simulated view's list of scripts is the
 * record that the readers parse, first into deliveries and from those into responses or events.
 * The harness builds the application, launches it with one registered view and passes requests
 * through its bridge. The Mac's clock is virtual, so queued or timed work happens when the runtime
 * is advanced or run until idle.
 */
#include "unit/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string_view>

#include "support/DeliveryScript.h"

namespace qvt::test {

// A script that is no delivery fails the test but is skipped, so the remaining ones are still read
// in the order they were evaluated. The check is an EXPECT because a GoogleTest ASSERT returns
// without a value and would not compile in a function that returns a vector.
std::vector<Delivery> deliveries(const sim::SimWebView& view) {
    std::vector<Delivery> out;
    for (const auto& script : view.evaluatedScripts) {
        auto delivery = readDeliveryScript(script);
        EXPECT_TRUE(delivery) << "not a bridge delivery: " << script;
        if (delivery) out.push_back(Delivery{std::move(delivery->eventName), std::move(delivery->detail)});
    }
    return out;
}

std::vector<BridgeResponse> responses(const sim::SimWebView& view) {
    std::vector<BridgeResponse> out;
    for (const auto& delivery : deliveries(view)) {
        if (delivery.kind != "qvt:response") continue;
        auto response = BridgeResponse::fromJSON(delivery.detail);
        EXPECT_TRUE(response);
        if (response) out.push_back(std::move(*response));
    }
    return out;
}

std::vector<BridgeEvent> events(const sim::SimWebView& view) {
    std::vector<BridgeEvent> out;
    for (const auto& delivery : deliveries(view)) {
        if (delivery.kind != "qvt:event") continue;
        auto event = BridgeEvent::fromJSON(delivery.detail);
        EXPECT_TRUE(event);
        if (event) out.push_back(std::move(*event));
    }
    return out;
}

std::vector<BridgeEvent> events(const sim::SimWebView& view, std::string_view type) {
    std::vector<BridgeEvent> out;
    // The inner call returns a fresh vector that lives until the loop ends, so its elements can be
    // moved out.
    for (auto& event : events(view)) {
        if (event.type == type) out.push_back(std::move(event));
    }
    return out;
}

std::shared_ptr<AppComposition> AppHarness::makeApp(sim::SimMac& mac,
                                                    AppComposition::CoordinatorFactory factory,
                                                    std::function<void(bool)> reply,
                                                    AppComposition::Switches switches) {
    return AppComposition::create({
        .platform = mac.platform(),
        .replyToApplicationShouldTerminate = std::move(reply),
        .makeWindowCoordinator = std::move(factory),
        .switches = std::move(switches),
    });
}

AppHarness::AppHarness(AppComposition::Switches switches) {
    // The reply callback keeps a pointer to this harness, so the harness must stay at its address
    // for as long as the callback can run.
    app = makeApp(mac, {}, [this](bool quit) { terminateReplies.push_back(quit); }, std::move(switches));
    // Both pointers are borrowed from the composition and must not be used once a test has reset
    // `app`.
    settingsStore = &app->settingsStore();
    permissionCenter = &app->permissionCenter();
}

AppHarness::~AppHarness() = default;

void AppHarness::storeSetting(std::string_view path, const JSONValue& value) {
    ASSERT_TRUE(settingsStore->applyUpdate(path, value)) << path;
}

void AppHarness::launch() {
    app->delegate().applicationDidFinishLaunching();
    view = addWebView();
}

std::shared_ptr<sim::SimWebView> AppHarness::addWebView() {
    auto webView = std::make_shared<sim::SimWebView>();
    if (app->bridge()) app->bridge()->addWebView(webView);
    return webView;
}

bool AppHarness::isInFront(WindowCase kind) {
    if (!isOpen(kind)) return false;
    const Panel& panel = panels().window(kind)->panel();
    if (!panel.isVisible() || !mac.panels.isActive()) return false;
    // A panel that cannot become key counts as in front once it is visible and the application is
    // active; one that can must also be key.
    return !panel.canBecomeKeyWindow() || panel.isKeyWindow();
}

int AppHarness::openings(WindowCase kind) const {
    const std::string asked = "open window " + std::string(rawValue(kind));
    int count = 0;
    // The whole message has to match, so an entry that merely contains the text does not count.
    for (const auto& entry : mac.log.entries()) count += entry.message == asked ? 1 : 0;
    return count;
}

std::shared_ptr<sim::SimWebView> AppHarness::taskbarView(std::optional<std::uint32_t> display) {
    const auto& taskbars = panels().taskbarWindows();
    auto it = display ? taskbars.find(*display) : taskbars.begin();
    EXPECT_TRUE(it != taskbars.end()) << "no such taskbar panel";
    if (it == taskbars.end()) return nullptr;
    return std::dynamic_pointer_cast<sim::SimWebView>(WindowCoordinator::firstWebView(it->second->panel()));
}

const TaskbarContextMenuView* AppHarness::taskbarMenu() {
    const auto& slots = panels().contextMenus().slots();
    auto it = slots.find(ContextMenuKind::taskbarContextMenu);
    if (it == slots.end() || !it->second.isShowing() || !it->second.host) return nullptr;
    return dynamic_cast<const TaskbarContextMenuView*>(it->second.host->rootView().get());
}

void AppHarness::clickTaskbarMenuRow(const std::string& id) {
    const TaskbarContextMenuView* menu = taskbarMenu();
    ASSERT_TRUE(menu) << "no taskbar menu shows";
    // The menu fades in as it rises; a click lands where it settles.
    mac.runtime.advance(0.25);
    const Rect frame =
        panels().contextMenus().slots().at(ContextMenuKind::taskbarContextMenu).panel->panel().frame();
    for (const auto& row : menu->rows()) {
        if (row.id != id) continue;
        // Rows are measured downwards from the menu's top, while screen coordinates grow upwards.
        // With a frame whose left edge is at 100 and top at 500, a row centred on (120, 30) is
        // clicked at (220, 470).
        const Point point{frame.minX() + row.frame.midX(), frame.maxY() - row.frame.midY()};
        mac.panels.postMouseEvent(EventType::leftMouseDown, point);
        mac.panels.postMouseEvent(EventType::leftMouseUp, point);
        mac.runtime.runUntilIdle();
        return;
    }
    ADD_FAILURE() << "the menu has no row " << id;
}

BridgeResponse AppHarness::send(const std::string& type, const std::optional<JSONValue::Object>& payload,
                                const std::shared_ptr<sim::SimWebView>& webView) {
    BridgeRequest request{mac.runtime.makeUUID(), type, payload};
    auto text = request.encode();
    EXPECT_TRUE(text);
    // Taken before the message goes in, so that only scripts evaluated for this request, or after
    // it, are searched for its answer.
    std::size_t before = webView->evaluatedScripts.size();
    app->bridge()->didReceiveScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string, *text, webView});
    auto collect = [&] {
        std::vector<BridgeResponse> answers;
        for (std::size_t i = before; i < webView->evaluatedScripts.size(); ++i) {
            auto delivery = readDeliveryScript(webView->evaluatedScripts[i]);
            if (!delivery || delivery->eventName != "qvt:response") continue;
            if (auto response = BridgeResponse::fromJSON(delivery->detail))
                answers.push_back(std::move(*response));
        }
        return answers;
    };
    auto answers = collect();
    // A request that answers later (off the main queue, with bounded waits) gets the virtual time
    // it needs, a little at a time so that nothing else is run further than that.
    for (int step = 0; answers.empty() && step < kLaterAnswerSteps; ++step) {
        // The first step advances by 0, which runs what is already due without moving the clock.
        // The other 99 steps of 0.05 seconds allow 4.95 seconds in all.
        mac.runtime.advance(step == 0 ? 0 : kLaterAnswerStepSeconds);
        answers = collect();
    }
    EXPECT_EQ(answers.size(), 1u) << type << " must be answered exactly once";
    if (answers.size() != 1) return BridgeResponse::failure(request.id, {"test_failure", "no single answer"});
    EXPECT_EQ(answers[0].id, request.id);
    return answers[0];
}

BridgeResponse AppHarness::send(const std::string& type, const std::optional<JSONValue::Object>& payload) {
    return send(type, payload, view);
}

}  // namespace qvt::test
