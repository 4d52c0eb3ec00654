// "taskbar.items" and the pin requests through the bridge: the items payload by web view, the
// common ending (one snapshot published and answered), the picker, and the edge cases.
#include <gtest/gtest.h>

#include "app/TaskbarItemsPayload.h"
#include "unit/app/AppTestSupport.h"

namespace qvt {
namespace {

using test::AppHarness;

// Fixture with four installed applications, three of them pinned in the order Safari, Notes,
// Music. Maps stays unpinned so that tests can pin it. Requests go out from the harness's own view
// by default, while a second view collects the broadcasts.
class PinRequests : public ::testing::Test {
protected:
    void SetUp() override {
        using Row = std::pair<const char*, const char*>;
        // The install paths are kept because a stored pin consists of an identifier and a path. A
        // failed assertion here ends SetUp, and the test body is then not run.
        for (auto [name, id] : {Row{"Safari", "com.apple.Safari"}, Row{"Notes", "com.apple.Notes"},
                                Row{"Music", "com.apple.Music"}, Row{"Maps", "com.apple.Maps"}}) {
            auto path = harness.mac.workspace.installApp({.name = name, .bundleIdentifier = id});
            ASSERT_TRUE(path.ok());
            paths[id] = *path;
        }
        // Pins go into the preferences before launch, so the application starts with them.
        storePins({"com.apple.Safari", "com.apple.Notes", "com.apple.Music"});
        harness.launch();
        other = harness.addWebView();
    }
    // Writes the encoded pins straight into the preferences, past the application's own store.
    // Called after launch, it acts like an outside change that sends no event;
    // ReorderMovesByButtonIndexAroundPinsMissingForNow uses it that way. Each id should already be
    // in paths, since the lookup would otherwise insert an empty path.
    void storePins(const std::vector<std::string>& ids) {
        std::vector<PinnedApp> pins;
        for (const auto& id : ids) pins.push_back({id, paths[id]});
        auto text = *encodePinnedApps(pins);
        ASSERT_TRUE(harness.mac.preferences
                        .setValue(kStandardDefaultsDomain, "taskbar.pinnedApps",
                                  PlistValue::Data(text.begin(), text.end()))
                        .ok());
    }
    // Reduces the list under key, "pinned" or "running", to its identifiers, keeping the order so
    // that tests can compare positions too.
    static std::vector<std::string> ids(const JSONValue::Object& payload, std::string_view key) {
        std::vector<std::string> result;
        for (const auto& app : *payload.at(std::string(key)).asArray())
            result.push_back(*app.find("bundleId")->asString());
        return result;
    }
    // A refused request is recorded as a failure without stopping the test. If there is no result
    // the caller gets an empty object, and reading a required key from that fails in turn.
    JSONValue::Object succeed(const std::string& type, const JSONValue::Object& payload = {}) {
        auto response = harness.send(type, payload);
        EXPECT_TRUE(response.ok) << type << " " << (response.error ? response.error->message : "");
        return response.result.value_or(JSONValue::Object{});
    }
    // Read from the second view, which sent no request itself, so these events show what other
    // pages are told.
    std::vector<BridgeEvent> itemsChanged() { return test::events(*other, "taskbar.itemsChanged"); }

    AppHarness harness;
    std::map<std::string, std::string> paths;
    std::shared_ptr<sim::SimWebView> other;
    // One active Safari window is enough to tell a payload with windows from one without, and it
    // makes Safari the only application with windows.
    TaskbarWindowSnapshot windows{{TaskbarWindowItem{.windowId = 7,
                                                     .bundleIdentifier = "com.apple.Safari",
                                                     .name = "Safari",
                                                     .title = "Start Page",
                                                     .isActive = true}}};
};

TEST_F(PinRequests, ItemsCarryTheWindowListOnlyForTheTaskbarsRoutes) {
    // The window list is filled first, so a missing "windows" key can only come from the route of
    // the asking view. This call also causes the single event counted at the end.
    harness.app->services().taskbarWindowsDidChange(windows);
    struct Row {
        std::optional<std::string> url;
        bool hasWindows;
    };
    // The route is the part after "#". Letter case and a trailing slash make no difference, as
    // "/TaskbarAppWindows/" shows, while an address without a route, or no address, gets no
    // windows.
    for (const auto& row : std::vector<Row>{{"quorvantile://webui/index.html#/start", false},
                                            {"quorvantile://webui/index.html#/taskbar", true},
                                            {"quorvantile://webui/index.html#/taskbarOverflow", true},
                                            {"quorvantile://webui/index.html#/TaskbarAppWindows/", true},
                                            {"quorvantile://webui/index.html", false},
                                            {std::nullopt, false}}) {
        auto view = harness.addWebView();
        if (row.url) view->load(URLRequest{*row.url});
        auto response = harness.send("taskbar.items", std::nullopt, view);
        ASSERT_TRUE(response.ok);
        EXPECT_EQ(response.result->contains("windows"), row.hasWindows) << row.url.value_or("none");
        EXPECT_EQ(ids(*response.result, "pinned"),
                  (std::vector<std::string>{"com.apple.Safari", "com.apple.Notes", "com.apple.Music"}));
    }
    EXPECT_TRUE(itemsChanged().size() == 1);  // the window change only; answers publish nothing
}

TEST_F(PinRequests, ThePayloadHasExactlyItsKeysAndANullActiveAppWhenNoneIsInFront) {
    // Built directly from snapshots, without the application, so the full text can be compared.
    // Empty lists stay as [] and the absent active application as null; no key is dropped.
    auto payload =
        taskbarItemsPayload(TaskbarAppSnapshot{{TaskbarApp{"a.b", "A", "/A.app", "icon"}}, {}, std::nullopt},
                            TaskbarWindowSnapshot{});
    EXPECT_EQ(
        *JSONValue(payload).encode(),
        R"({"activeBundleId":null,"pinned":[{"bundleId":"a.b","icon":"icon","name":"A","path":"/A.app"}],)"
        R"("running":[],"windows":[]})");
}

TEST_F(PinRequests, EveryChangeAnswersWhatItBroadcasts) {
    harness.app->services().taskbarWindowsDidChange(windows);
    auto reply = succeed("taskbar.pin", {{"bundleId", "com.apple.Maps"}});
    // The first event comes from the window change above, the second from the pin. The second has
    // to equal the reply, windows included.
    ASSERT_EQ(itemsChanged().size(), 2u);
    EXPECT_EQ(itemsChanged().back().payload, reply);
    EXPECT_TRUE(reply.contains("windows"));
    EXPECT_EQ(ids(reply, "pinned").back(), "com.apple.Maps");
}

TEST_F(PinRequests, PinningAPinnedAppChangesNothingButStillBroadcasts) {
    // Counting from the events so far isolates this request: pinning Notes again adds one event
    // but neither a second Notes nor a new order.
    auto before = itemsChanged().size();
    auto reply = succeed("taskbar.pin", {{"bundleId", "com.apple.Notes"}});
    EXPECT_EQ(itemsChanged().size(), before + 1);
    EXPECT_EQ(ids(reply, "pinned"),
              (std::vector<std::string>{"com.apple.Safari", "com.apple.Notes", "com.apple.Music"}));
}

TEST_F(PinRequests, PinningAnUnknownAppIsAnErrorAndBroadcastsNothing) {
    // This identifier belongs to no installed application, so there is no bundle to pin. The error
    // ends the request before anything is published.
    auto response = harness.send("taskbar.pin", JSONValue::Object{{"bundleId", "com.example.none"}});
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, (BridgeError{"app_not_found", "App not found"}));
    EXPECT_TRUE(itemsChanged().empty());
}

TEST_F(PinRequests, MissingOrWrongValuesAreRefused) {
    struct Row {
        std::string type;
        JSONValue::Object payload;
        std::string message;
    };
    // Readers do not convert: 3 is no bundleId and "0" is no targetIndex. A number as large as
    // 1e300 fits no integer index and is refused as if it were missing. For unpinning, a path
    // cannot stand in for the identifier.
    for (const auto& row : std::vector<Row>{
             {"taskbar.pin", {}, "Missing bundleId"},
             {"taskbar.pin", {{"bundleId", 3}}, "Missing bundleId"},
             {"taskbar.unpin", {{"path", "/A.app"}}, "Missing bundleId"},
             {"taskbar.reorder", {{"targetIndex", 0}}, "Missing bundleId"},
             {"taskbar.reorder", {{"bundleId", "com.apple.Music"}}, "Missing targetIndex"},
             {"taskbar.reorder",
              {{"bundleId", "com.apple.Music"}, {"targetIndex", "0"}},
              "Missing targetIndex"},
             {"taskbar.reorder",
              {{"bundleId", "com.apple.Music"}, {"targetIndex", 1e300}},
              "Missing targetIndex"},
         }) {
        auto response = harness.send(row.type, row.payload);
        EXPECT_FALSE(response.ok) << row.type;
        EXPECT_EQ(response.error, (BridgeError{"invalid_payload", row.message})) << row.type;
    }
    EXPECT_TRUE(itemsChanged().empty());
}

TEST_F(PinRequests, UnpinnedRunningAppsStayAmongTheRunning) {
    // Notes has to run before it is unpinned, so that the reply can show it leaving one list and
    // remaining in the other.
    ASSERT_TRUE(harness.mac.workspace.launchApp("com.apple.Notes").ok());
    auto reply = succeed("taskbar.unpin", {{"bundleId", "com.apple.Notes"}});
    EXPECT_EQ(ids(reply, "pinned"), (std::vector<std::string>{"com.apple.Safari", "com.apple.Music"}));
    EXPECT_EQ(ids(reply, "running"), (std::vector<std::string>{"com.apple.Notes"}));
}

TEST_F(PinRequests, ReorderMovesByButtonIndexAroundPinsMissingForNow) {
    // A negative index means the front: Music moves from place 2 to place 0, and the other two
    // keep their order.
    EXPECT_EQ(
        ids(succeed("taskbar.reorder", {{"bundleId", "com.apple.Music"}, {"targetIndex", -1}}), "pinned"),
        (std::vector<std::string>{"com.apple.Music", "com.apple.Safari", "com.apple.Notes"}));
    // The running application is not told of this rewrite, so the next request has to work from
    // the stored pins.
    storePins({"com.apple.Safari", "com.apple.Maps", "com.apple.Notes", "com.apple.Music"});
    harness.mac.workspace.uninstallApp("com.apple.Maps");  // hidden, but keeps its place
    // The index counts visible buttons and loses its fraction, so 1.7 becomes 1. The buttons are
    // Safari, Notes, Music; with Safari taken out, place 1 lies between Notes and Music.
    EXPECT_EQ(
        ids(succeed("taskbar.reorder", {{"bundleId", "com.apple.Safari"}, {"targetIndex", 1.7}}), "pinned"),
        (std::vector<std::string>{"com.apple.Notes", "com.apple.Safari", "com.apple.Music"}));
    // The stored list still has Maps, which no button shows. Safari, Maps, Notes, Music became
    // Maps, Notes, Safari, Music: the move went around the hidden pin and did not drop it.
    auto stored = harness.app->taskbarAppProvider()->pinnedStore().load();
    std::vector<std::string> order;
    for (const auto& pin : stored) order.push_back(pin.bundleIdentifier);
    EXPECT_EQ(order, (std::vector<std::string>{"com.apple.Maps", "com.apple.Notes", "com.apple.Safari",
                                               "com.apple.Music"}));
}

TEST_F(PinRequests, ResetWithoutADockListPinsTheInstalledDefaultsAndClearEmptiesThePins) {
    // With no Dock list to read, the reset falls back to default pins and keeps those that are
    // installed. Of the four applications here only Safari is among them, so Notes and Music go.
    EXPECT_EQ(ids(succeed("taskbar.pins.resetFromDock"), "pinned"),
              (std::vector<std::string>{"com.apple.Safari"}));
    EXPECT_TRUE(ids(succeed("taskbar.pins.clear"), "pinned").empty());
    // Each of the two requests broadcasts once, including the one that leaves the list empty.
    EXPECT_EQ(itemsChanged().size(), 2u);
}

TEST_F(PinRequests, ThePickerPinsAChosenAppBundle) {
    auto maps = paths["com.apple.Maps"];
    // The answer is set before the request, so the panel replies at once; without one it stays
    // open and waits, as a later test needs.
    harness.mac.panels.setOpenPanelAnswer(std::optional<std::string>(maps));
    auto reply = succeed("taskbar.pinPicker");
    EXPECT_EQ(ids(reply, "pinned").back(), "com.apple.Maps");
    ASSERT_EQ(harness.mac.panels.openPanels().size(), 1u);
    const auto& spec = harness.mac.panels.openPanels()[0];
    EXPECT_EQ(spec.title, "Choose an app to pin");
    EXPECT_EQ(spec.allowedFileTypes, (std::vector<std::string>{"app"}));
    // An application bundle is a folder on disk, but the open panel treats such packages as files,
    // so choosing directories can stay off.
    EXPECT_FALSE(spec.canChooseDirectories);
    EXPECT_FALSE(spec.allowsMultipleSelection);
}

TEST_F(PinRequests, ThePickerRefusesCancelsAndThingsThatAreNoAppBundle) {
    auto root = harness.mac.files.root();
    // A folder with the right ending but nothing inside: the name alone must not make it an
    // application.
    ASSERT_TRUE(harness.mac.files.makeDirectory(root + "/Users/user/Looks Like.app").ok());
    ASSERT_TRUE(harness.mac.files.writeFile(root + "/Users/user/notes.txt", "x").ok());
    struct Row {
        std::optional<std::string> chosen;
        BridgeError error;
    };
    // No chosen path stands for the user cancelling, which has its own error code. The other two
    // rows fail after the choice, with the same error for a folder and for a plain file.
    for (const auto& row : std::vector<Row>{
             {std::nullopt, {"cancelled", "Picker cancelled"}},
             {root + "/Users/user/Looks Like.app", {"invalid_app", "Selected file is not an app bundle"}},
             {root + "/Users/user/notes.txt", {"invalid_app", "Selected file is not an app bundle"}},
         }) {
        harness.mac.panels.setOpenPanelAnswer(row.chosen);
        auto response = harness.send("taskbar.pinPicker");
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, row.error) << row.chosen.value_or("cancel");
    }
    EXPECT_TRUE(itemsChanged().empty());
}

TEST_F(PinRequests, ThePickerAnsweredAfterTheControllerIsGoneDoesNothing) {
    // The message goes to the bridge by hand because no answer can come yet: the panel has been
    // given none and stays open.
    BridgeRequest request{"p", "taskbar.pinPicker", std::nullopt};
    harness.app->bridge()->didReceiveScriptMessage(
        {"qvtBridge", ScriptMessage::BodyKind::string, *request.encode(), harness.view});
    ASSERT_TRUE(harness.mac.panels.isOpenPanelWaiting());
    // Gives up the harness's application while its panel is still waiting, so the user's answer
    // arrives after the one who asked has gone.
    harness.app.reset();
    EXPECT_TRUE(harness.mac.panels.answerOpenPanel(paths["com.apple.Maps"]));
    // Lets whatever the late answer queued run. No expectation follows, so the test passes if this
    // ends without a crash.
    harness.mac.runtime.runUntilIdle();
}

TEST_F(PinRequests, LaunchesAndWindowChangesPublishTheTaskbarOncePerChange) {
    auto taskbar = harness.addWebView();
    // Reporting the taskbar page as loaded comes first, as in a running application; events caused
    // by that are left out by counting only afterwards.
    harness.app->services().webViewDidLoad(WindowCase::taskbar, taskbar);
    harness.mac.runtime.runUntilIdle();
    auto before = itemsChanged().size();
    ASSERT_TRUE(harness.mac.workspace.launchApp("com.apple.Maps").ok());
    harness.mac.runtime.runUntilIdle();
    // A launch can touch several parts of the taskbar's state, yet it has to end in exactly one
    // event.
    ASSERT_EQ(itemsChanged().size(), before + 1);
    EXPECT_EQ(ids(*itemsChanged().back().payload, "running"), (std::vector<std::string>{"com.apple.Maps"}));
}

TEST_F(PinRequests, ARenderedIconOnTheTaskbarIsPublishedOnce) {
    // The bundle carries a real icon image, so rendering gives something different from the
    // placeholder.
    auto path = harness.mac.workspace.installApp(
        {.name = "Photos",
         .bundleIdentifier = "com.apple.Photos",
         .iconFile = "AppIcon",
         .resources = {{"AppIcon.icns", sim::SimImages::solidPNG(64, {20, 120, 240, 255})}}});
    ASSERT_TRUE(path.ok());
    auto pinned = succeed("taskbar.pin", {{"bundleId", "com.apple.Photos"}});
    // A new pin goes to the end, so the last pinned entry is Photos.
    auto icon = [](const JSONValue::Object& payload) {
        return *payload.at("pinned").asArray()->back().find("icon")->asString();
    };
    // The reply does not wait for the icon: it carries the placeholder while rendering is still to
    // come.
    EXPECT_EQ(icon(pinned), AppIconCache::placeholderBase64);
    harness.mac.runtime.runUntilIdle();
    // Time has to pass the debouncer's delay before the rendered icon is published. The second
    // step leaves room for a further event, which the count would then show.
    harness.mac.runtime.advance(IconRefreshDebouncer::kDelay);
    harness.mac.runtime.advance(IconRefreshDebouncer::kDelay);
    // One event from the pin and one from the finished icon.
    ASSERT_EQ(itemsChanged().size(), 2u);
    EXPECT_NE(icon(*itemsChanged().back().payload), AppIconCache::placeholderBase64);
}

// The menu of a pinned application's button, as the launched application builds it, knows the pin
// and its "Unpin" row takes the pin away.
TEST_F(PinRequests, APinnedApplicationsMenuUnpinsIt) {
    succeed("taskbar.items");
    JSONValue::Object anchor{{"x", JSONValue(10.0)},
                             {"y", JSONValue(0.0)},
                             {"width", JSONValue(40.0)},
                             {"height", JSONValue(40.0)}};
    auto page = harness.taskbarView();
    // The request is sent from the taskbar's own page, so that page has to exist first.
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness
                    .send("taskbar.contextMenu",
                          JSONValue::Object{
                              {"app", JSONValue::Object{{"bundleId", "com.apple.Notes"}, {"name", "Notes"}}},
                              {"anchor", anchor}},
                          page)
                    .ok);
    const TaskbarContextMenuView* menu = harness.taskbarMenu();
    ASSERT_TRUE(menu);
    bool offersUnpin = false;
    // The whole menu is read, since it must both offer "unpin" and nowhere offer "pin".
    for (const auto& row : menu->rows()) {
        offersUnpin = offersUnpin || row.id == "unpin";
        EXPECT_NE(row.id, "pin") << "a pinned application's menu offers to pin it";
    }
    // Stops here if the row is missing, because the click below needs it.
    ASSERT_TRUE(offersUnpin);
    harness.clickTaskbarMenuRow("unpin");
    harness.mac.runtime.runUntilIdle();
    EXPECT_EQ(ids(succeed("taskbar.items"), "pinned"),
              (std::vector<std::string>{"com.apple.Safari", "com.apple.Music"}));
}

// A change of the window list has the menu of each application with windows made ahead, as a
// right click on its button would show it: Safari's knows its pin.
TEST_F(PinRequests, AWindowChangeMakesTheMenusOfApplicationsWithWindowsAhead) {
    ASSERT_TRUE(harness.mac.workspace.launchApp("com.apple.Safari").ok());
    harness.mac.runtime.runUntilIdle();
    // Launching Safari may prepare drawings too, so the count is taken after that has settled.
    const std::size_t before = harness.mac.panels.preparedDrawings().size();
    harness.app->services().taskbarWindowsDidChange(windows);
    const auto& drawn = harness.mac.panels.preparedDrawings();
    // The snapshot has one window of one application, so exactly one more menu is drawn, without
    // any click.
    ASSERT_EQ(drawn.size(), before + 1);
    bool offersUnpin = false;
    for (const auto& item : drawn.back()->items) {
        // A drawing mixes text with other items. For those get_if gives null, which has to be
        // tested before the text is read.
        const auto* text = std::get_if<DrawText>(&item);
        offersUnpin = offersUnpin || (text && text->text == "Unpin from taskbar");
    }
    EXPECT_TRUE(offersUnpin);
}

}  // namespace
}  // namespace qvt
