/*
 * Exercises PermissionCenter against a simulated Mac, covering status reads, requests, and the
 * opening of privacy panes. Each test arranges a SimMac, builds a centre from its ports, and then
 * compares the returned status, the completions and the traces left on the machine, such as
 * prompts, scripts and opened URLs. Some requests settle before they return; an undecided calendar
 * and an automation probe finish only when runUntilIdle drains the simulated queues, so the tests
 * check state both before and after that call. Tables of cases drive the parts where many platform
 * states share one procedure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/permissions/PermissionCenter.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

using sim::AutomationConsent;
using sim::PrivacyService;
using sim::SimMac;

// The initialisers are positional, so their order has to match what Ports expects. The SimMac is
// declared before the centre in the tests and therefore outlives it.
PermissionCenter::Ports portsOf(SimMac& mac) {
    return {mac.runtime,       mac.log,      mac.preferences, mac.accessibility, mac.windowServer,
            mac.screenCapture, mac.calendar, mac.appleScript, mac.workspace,     mac.files};
}

// The relative part may name a file or a directory: "db2/db" gives the database itself, while
// "db3" gives the folder that holds it.
std::string notificationDatabase(SimMac& mac, const std::string& relative) {
    return mac.files.homeDirectory() + "/Library/Group Containers/group.com.apple.usernoted/" + relative;
}

// gtest's ASSERT macros need a function returning void. A failure here leaves only this helper,
// and the calling test carries on with the failure recorded.
void installSpotify(SimMac& mac) {
    ASSERT_TRUE(mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client"}).ok());
}
void installMusic(SimMac& mac) {
    ASSERT_TRUE(mac.workspace.installApp({.name = "Music", .bundleIdentifier = "com.apple.Music"}).ok());
}
// Takes a PlistValue rather than text so that a case can also store a value of the wrong type,
// such as the number 1.
void storeAutomation(SimMac& mac, PlistValue value) {
    ASSERT_TRUE(
        mac.preferences.setValue(kStandardDefaultsDomain, "permissions.automation.status", value).ok());
}
// An empty result means the key is absent, which the probe tests tell apart from a stored
// "notDetermined".
std::optional<PlistValue> storedAutomation(SimMac& mac) {
    return mac.preferences.value(kStandardDefaultsDomain, "permissions.automation.status");
}

// ---- status: one row per platform state ----

struct StatusCase {
    // Becomes the last part of the gtest name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    PermissionKind kind;
    // Runs on a fresh SimMac before the centre is created, so the centre starts with this state
    // already in place.
    std::function<void(SimMac&)> arrange;
    PermissionStatus expected;
};

// gtest finds this through the argument's namespace and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class PermissionStatusRead : public testing::TestWithParam<StatusCase> {};

// Reads the same kind singly and through allStatuses, which must agree. The checks for side
// effects come after both reads, so a prompt, script or opened URL caused by either one would
// show.
TEST_P(PermissionStatusRead, FromThePlatformWithoutAsking) {
    SimMac mac;
    GetParam().arrange(mac);
    auto center = PermissionCenter::create(portsOf(mac));
    EXPECT_EQ(center->status(GetParam().kind), GetParam().expected);
    EXPECT_EQ(center->allStatuses().at(GetParam().kind), GetParam().expected);
    for (auto service :
         {PrivacyService::accessibility, PrivacyService::listenEvent, PrivacyService::screenCapture})
        EXPECT_EQ(mac.privacy.promptCount(service), 0);
    EXPECT_EQ(mac.calendar.accessPromptCount(), 0);
    EXPECT_TRUE(mac.appleScript.scriptsRun().empty());
    EXPECT_TRUE(mac.workspace.openedURLs().empty());
}

// Captures by value because the returned lambda runs long after this helper has returned, when the
// test case itself starts.
auto calendarAt(CalendarAuthorization authorization) {
    return [authorization](SimMac& mac) { mac.privacy.setCalendarAuthorization(authorization); };
}
auto grant(PrivacyService service) {
    return [service](SimMac& mac) { mac.privacy.grant(service); };
}
auto nothing() {
    return [](SimMac&) {};
}
// Only the pointer is captured, so the text must live until the test runs. String literals do.
auto storedText(const char* text) {
    return [text](SimMac& mac) { storeAutomation(mac, PlistValue(text)); };
}
// Builds a machine with the given database files, of which some paths may be unreadable. The lists
// are copied into the lambda because it runs later. For example, present {"db2/db", "db4/db"} with
// denied {"db2/db"} and the grant writes both files and blocks the first, so a granted status can
// only come from the second.
auto databases(std::vector<std::string> present, bool fullDiskAccess, std::vector<std::string> denied = {}) {
    return [=](SimMac& mac) {
        for (const auto& name : present)
            ASSERT_TRUE(mac.files.writeFile(notificationDatabase(mac, name), "db").ok());
        for (const auto& name : denied) mac.files.denyReading(notificationDatabase(mac, name));
        if (fullDiskAccess) mac.privacy.grant(PrivacyService::fullDiskAccess);
    };
}

using K = PermissionKind;
using S = PermissionStatus;

// Stored automation text counts only when it matches a known status exactly: "granted" is
// accepted, while "Granted", "yes" and the number 1 all read as notDetermined. Full disk access
// needs the grant and at least one readable database at a known path. The grant with no database,
// or with only "db9/db", therefore gives denied, and one unreadable database does not end the
// search. In the last row the denial is placed on the folder "db3", yet it must also cover the
// file inside it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PermissionStatusRead,
    testing::Values(
        StatusCase{"AccessibilityTrusted", K::accessibility, grant(PrivacyService::accessibility),
                   S::granted},
        StatusCase{"AccessibilityNotTrusted", K::accessibility, nothing(), S::denied},
        // Posting events is a separate grant and says nothing about listening to them.
        StatusCase{"InputMonitoringGranted", K::inputMonitoring, grant(PrivacyService::listenEvent),
                   S::granted},
        StatusCase{"InputMonitoringOnlyPostEvents", K::inputMonitoring, grant(PrivacyService::postEvent),
                   S::denied},
        StatusCase{"ScreenRecordingGranted", K::screenRecording, grant(PrivacyService::screenCapture),
                   S::granted},
        StatusCase{"ScreenRecordingMissing", K::screenRecording, nothing(), S::denied},
        StatusCase{"CalendarUndecided", K::calendar, calendarAt(CalendarAuthorization::notDetermined),
                   S::notDetermined},
        StatusCase{"CalendarRestricted", K::calendar, calendarAt(CalendarAuthorization::restricted),
                   S::restricted},
        StatusCase{"CalendarDenied", K::calendar, calendarAt(CalendarAuthorization::denied), S::denied},
        StatusCase{"CalendarFullAccess", K::calendar, calendarAt(CalendarAuthorization::fullAccess),
                   S::granted},
        // Write-only access cannot read the events the calendar shows.
        StatusCase{"CalendarWriteOnly", K::calendar, calendarAt(CalendarAuthorization::writeOnly), S::denied},
        StatusCase{"CalendarUnknownValue", K::calendar, calendarAt(CalendarAuthorization::other),
                   S::unsupported},
        StatusCase{"AutomationNeverProbed", K::automation, nothing(), S::notDetermined},
        StatusCase{"AutomationStoredGranted", K::automation, storedText("granted"), S::granted},
        StatusCase{"AutomationStoredDenied", K::automation, storedText("denied"), S::denied},
        StatusCase{"AutomationStoredRestricted", K::automation, storedText("restricted"), S::restricted},
        StatusCase{"AutomationStoredUnsupported", K::automation, storedText("unsupported"), S::unsupported},
        StatusCase{"AutomationStoredYes", K::automation, storedText("yes"), S::notDetermined},
        StatusCase{"AutomationStoredWrongCase", K::automation, storedText("Granted"), S::notDetermined},
        StatusCase{"AutomationStoredNumber", K::automation,
                   [](SimMac& mac) { storeAutomation(mac, PlistValue(1)); }, S::notDetermined},
        StatusCase{"FullDiskAccessFirstDatabase", K::fullDiskAccess, databases({"db2/db"}, true), S::granted},
        StatusCase{"FullDiskAccessLastDatabase", K::fullDiskAccess, databases({"db/db"}, true), S::granted},
        StatusCase{"FullDiskAccessWithoutGrant", K::fullDiskAccess, databases({"db2/db", "db/db"}, false),
                   S::denied},
        StatusCase{"FullDiskAccessNoDatabase", K::fullDiskAccess, databases({}, true), S::denied},
        StatusCase{"FullDiskAccessUnknownDatabase", K::fullDiskAccess, databases({"db9/db"}, true),
                   S::denied},
        StatusCase{"FullDiskAccessLaterDatabaseReadable", K::fullDiskAccess,
                   databases({"db2/db", "db4/db"}, true, {"db2/db"}), S::granted},
        StatusCase{"FullDiskAccessOnlyDatabaseUnreadable", K::fullDiskAccess,
                   databases({"db3/db"}, true, {"db3"}), S::denied}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionCenter, AllStatusesHoldsEveryKind) {
    SimMac mac;
    mac.privacy.grant(PrivacyService::screenCapture);
    auto statuses = PermissionCenter::create(portsOf(mac))->allStatuses();
    // The exact size complements the loop below: the loop finds a missing kind, the size an extra
    // one. A kind added to the map needs this number raised.
    ASSERT_EQ(statuses.size(), 6u);
    for (auto kind : kAllPermissionKinds) EXPECT_TRUE(statuses.contains(kind)) << rawValue(kind);
    EXPECT_EQ(statuses.at(PermissionKind::screenRecording), PermissionStatus::granted);
    EXPECT_EQ(statuses.at(PermissionKind::accessibility), PermissionStatus::denied);
}

// ---- requests that are settled at once ----

struct ImmediateCase {
    const char* name;
    PermissionKind kind;
    // The privacy service whose grant decides the kind, and whose prompts are counted.
    PrivacyService service;
    bool granted;
    // Expected both as the return value and as the completion's argument. It is denied even when a
    // prompt has just been raised, because the request does not wait for the user.
    PermissionStatus expected;
    // Prompts counted after the first request: 1 without the grant, 0 with it.
    int prompts;
};

void PrintTo(const ImmediateCase& c, std::ostream* out) {
    *out << c.name;
}

class PermissionImmediateRequest : public testing::TestWithParam<ImmediateCase> {};

TEST_P(PermissionImmediateRequest, AnswersAndCompletesAtOnce) {
    const auto& c = GetParam();
    SimMac mac;
    if (c.granted) mac.privacy.grant(c.service);
    auto center = PermissionCenter::create(portsOf(mac));
    std::vector<PermissionStatus> completions;
    EXPECT_EQ(center->request(c.kind, [&](PermissionStatus s) { completions.push_back(s); }), c.expected);
    // Checked before any queue runs, which proves that the completion was called inside request.
    EXPECT_EQ(completions, std::vector<PermissionStatus>{c.expected});
    // Read before the second request further down, so the count belongs to the first one alone.
    EXPECT_EQ(mac.privacy.promptCount(c.service), c.prompts);
    // Draining the queues would bring out a second, late completion if one had been scheduled.
    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(center->request(c.kind), c.expected);  // a completion is optional
}

INSTANTIATE_TEST_SUITE_P(Kinds, PermissionImmediateRequest,
                         testing::Values(ImmediateCase{"AccessibilityUntrustedPrompts", K::accessibility,
                                                       PrivacyService::accessibility, false, S::denied, 1},
                                         ImmediateCase{"AccessibilityTrusted", K::accessibility,
                                                       PrivacyService::accessibility, true, S::granted, 0},
                                         ImmediateCase{"InputMonitoringPrompts", K::inputMonitoring,
                                                       PrivacyService::listenEvent, false, S::denied, 1},
                                         ImmediateCase{"InputMonitoringGranted", K::inputMonitoring,
                                                       PrivacyService::listenEvent, true, S::granted, 0},
                                         ImmediateCase{"ScreenRecordingPrompts", K::screenRecording,
                                                       PrivacyService::screenCapture, false, S::denied, 1},
                                         ImmediateCase{"ScreenRecordingGranted", K::screenRecording,
                                                       PrivacyService::screenCapture, true, S::granted, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionCenter, FullDiskAccessRequestOpensItsPaneAndAnswersTheCurrentStatus) {
    SimMac mac;
    auto center = PermissionCenter::create(portsOf(mac));
    std::vector<PermissionStatus> completions;
    // Nothing has been granted and no database exists yet, so the answer is denied although the
    // pane opens.
    EXPECT_EQ(center->request(K::fullDiskAccess, [&](auto s) { completions.push_back(s); }), S::denied);
    EXPECT_EQ(completions, std::vector<PermissionStatus>{S::denied});
    EXPECT_EQ(
        mac.workspace.openedURLs(),
        std::vector<std::string>{"x-apple.systemsettings:com.apple.preference.security?Privacy_AllFiles"});

    // Both the file and the grant are needed, as in the status table. The next request must then
    // answer granted, which shows that the earlier denial is not held on to.
    ASSERT_TRUE(mac.files.writeFile(notificationDatabase(mac, "db5/db"), "db").ok());
    mac.privacy.grant(PrivacyService::fullDiskAccess);
    EXPECT_EQ(center->request(K::fullDiskAccess), S::granted);
}

// ---- calendar ----

TEST(PermissionCenter, UndecidedCalendarAnswersLaterOnTheMainQueue) {
    // Pairs the user's answer to the prompt with the status the completion must receive.
    // Write-only access counts as denied here too.
    struct Case {
        CalendarAuthorization answer;
        PermissionStatus expected;
    };
    for (auto c :
         {Case{CalendarAuthorization::fullAccess, S::granted}, Case{CalendarAuthorization::denied, S::denied},
          Case{CalendarAuthorization::writeOnly, S::denied}}) {
        SimMac mac;
        auto center = PermissionCenter::create(portsOf(mac));
        std::vector<PermissionStatus> completions;
        bool onMain = false;
        // Returns the status as it stands while the question is open. The final one arrives only
        // through the completion.
        EXPECT_EQ(center->request(K::calendar,
                                  [&](PermissionStatus s) {
                                      completions.push_back(s);
                                      onMain = mac.runtime.mainQueue().isCurrent();
                                  }),
                  S::notDetermined);
        // Going idle raises the prompt but cannot answer it, so the completion must still be
        // waiting afterwards.
        mac.runtime.runUntilIdle();
        EXPECT_TRUE(completions.empty());
        EXPECT_EQ(mac.calendar.accessPromptCount(), 1);

        // Answering alone is not enough for the checks below: the queues have to be drained again
        // before the completion is expected on the main queue.
        mac.calendar.answerAccessPrompt(c.answer);
        mac.runtime.runUntilIdle();
        EXPECT_EQ(completions, std::vector<PermissionStatus>{c.expected});
        EXPECT_TRUE(onMain);
    }
}

TEST(PermissionCenter, DecidedCalendarCompletesAtOnceWithoutAsking) {
    for (auto authorization : {CalendarAuthorization::fullAccess, CalendarAuthorization::denied,
                               CalendarAuthorization::restricted, CalendarAuthorization::writeOnly}) {
        SimMac mac;
        mac.privacy.setCalendarAuthorization(authorization);
        auto center = PermissionCenter::create(portsOf(mac));
        std::vector<PermissionStatus> completions;
        auto status = center->request(K::calendar, [&](PermissionStatus s) { completions.push_back(s); });
        // The completion must already hold the returned status, with no queue run in between.
        EXPECT_EQ(completions, std::vector<PermissionStatus>{status});
        // Ties the request to the same mapping that status reads use, so the two cannot drift
        // apart for a decided calendar.
        EXPECT_EQ(status, PermissionCenter::statusForCalendarAuthorization(authorization));
        mac.runtime.runUntilIdle();
        EXPECT_EQ(mac.calendar.accessPromptCount(), 0);
        EXPECT_EQ(completions.size(), 1u);
    }
}

TEST(PermissionCenter, CalendarAnswerAfterTheCentreIsGoneIsDropped) {
    SimMac mac;
    int completions = 0;
    {
        // The inner scope destroys the centre while its request is still unanswered. The counter
        // lives outside, so a completion that did arrive late could be observed.
        auto center = PermissionCenter::create(portsOf(mac));
        center->request(K::calendar, [&](PermissionStatus) { ++completions; });
    }
    mac.calendar.answerAccessPrompt(CalendarAuthorization::fullAccess);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions, 0);
}

// ---- automation ----

TEST(PermissionCenter, AutomationWithoutAPlayerIsUnsupportedAndRemembered) {
    SimMac mac;
    auto center = PermissionCenter::create(portsOf(mac));
    std::vector<PermissionStatus> completions;
    // Neither player is installed, so there is no application to ask. The request settles at once,
    // without a probe or a queue run.
    EXPECT_EQ(center->request(K::automation, [&](auto s) { completions.push_back(s); }), S::unsupported);
    EXPECT_EQ(completions, std::vector<PermissionStatus>{S::unsupported});
    // The outcome is kept as text in the defaults, where the following status call finds it.
    EXPECT_EQ(storedAutomation(mac), PlistValue("unsupported"));
    EXPECT_EQ(center->status(K::automation), S::unsupported);
    EXPECT_TRUE(mac.appleScript.scriptsRun().empty());
}

// One probe outcome. An empty stored field means that the defaults must hold no entry at all,
// which differs from an entry saying "notDetermined".
struct ProbeCase {
    const char* name;
    std::function<void(SimMac&)> arrange;
    // The probe must run exactly this one script, so the text also tells which player was chosen.
    const char* expectedScript;
    // Must reach the completion and also be what status answers once the probe is over.
    PermissionStatus final;
    std::optional<const char*> stored;  // what the defaults hold afterwards
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

class AutomationProbe : public testing::TestWithParam<ProbeCase> {};

// Follows one probe through its two phases. Until the queues run, the request has only reported
// the known status; afterwards one script has run, the completion has been called once on the main
// queue, and the defaults reflect whatever was learnt.
TEST_P(AutomationProbe, RunsOffTheMainQueueAndReportsOnIt) {
    const auto& c = GetParam();
    SimMac mac;
    c.arrange(mac);
    // A separate short-lived centre supplies the status before the request. For a stored "denied"
    // this is denied, and the request must return the same.
    auto before = PermissionCenter::create(portsOf(mac))->status(K::automation);
    auto center = PermissionCenter::create(portsOf(mac));
    std::vector<PermissionStatus> completions;
    bool onMain = false;
    auto now = center->request(K::automation, [&](PermissionStatus s) {
        completions.push_back(s);
        onMain = mac.runtime.mainQueue().isCurrent();
    });
    // The request answers what was known and has not sent anything yet.
    EXPECT_EQ(now, before);
    EXPECT_TRUE(mac.appleScript.scriptsRun().empty());
    EXPECT_TRUE(completions.empty());

    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.appleScript.scriptsRun(), std::vector<std::string>{c.expectedScript});
    EXPECT_EQ(completions, std::vector<PermissionStatus>{c.final});
    EXPECT_TRUE(onMain);
    auto stored = storedAutomation(mac);
    if (c.stored) {
        EXPECT_EQ(stored, PlistValue(*c.stored));
    } else {
        EXPECT_FALSE(stored.has_value());
    }
    EXPECT_EQ(center->status(K::automation), c.final);
}

// Compared character for character with the scripts that were run, so any change to the probe's
// wording has to be repeated here.
const char* kSpotifyScript = "tell application \"Spotify\" to get name";
const char* kMusicScript = "tell application \"Music\" to get name";

// Installs both players, so rows expecting the Spotify script show that it is chosen when neither
// is running. The extra step runs last and can build on the installed players, as launching Music
// does.
auto answering(AutomationConsent answer, std::function<void(SimMac&)> more = {}) {
    return [answer, more](SimMac& mac) {
        installSpotify(mac);
        installMusic(mac);
        mac.privacy.setAutomationAnswer(answer);
        // Calling an empty std::function throws, hence the test for rows that pass no extra step.
        if (more) more(mac);
    };
}

// What separates the rows is whether the probe learnt something about consent. An answer, or the
// error saying consent would be required, is written to the defaults. A failed compilation or a
// time-out leaves them untouched: a stored "granted" followed by error -1712 still reads granted,
// and with nothing stored the status remains notDetermined with no entry made.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AutomationProbe,
    testing::Values(
        ProbeCase{"UserAllows", answering(AutomationConsent::granted), kSpotifyScript, S::granted, "granted"},
        ProbeCase{"UserRefuses", answering(AutomationConsent::denied), kSpotifyScript, S::denied, "denied"},
        ProbeCase{"OnlyMusicInstalled",
                  [](SimMac& mac) {
                      installMusic(mac);
                      mac.privacy.setAutomationAnswer(AutomationConsent::granted);
                  },
                  kMusicScript, S::granted, "granted"},
        // A player that already runs is asked rather than launching the other one.
        ProbeCase{
            "RunningMusicPreferred",
            answering(AutomationConsent::granted,
                      [](SimMac& mac) { ASSERT_TRUE(mac.workspace.launchApp("com.apple.Music").ok()); }),
            kMusicScript, S::granted, "granted"},
        ProbeCase{
            "ConsentNeededWithoutAsking",
            answering(AutomationConsent::granted,
                      [](SimMac& mac) { mac.appleScript.failWithError(kAppleEventWouldRequireConsent); }),
            kSpotifyScript, S::notDetermined, "notDetermined"},
        // A probe that could not compile or failed for other reasons learnt nothing about consent.
        ProbeCase{
            "CompileFailureLearnsNothing",
            answering(AutomationConsent::granted, [](SimMac& mac) { mac.appleScript.failCompilation(true); }),
            kSpotifyScript, S::notDetermined, std::nullopt},
        ProbeCase{"CompileFailureKeepsEarlierDenial",
                  answering(AutomationConsent::granted,
                            [](SimMac& mac) {
                                mac.appleScript.failCompilation(true);
                                // The user's answer is set to granted, so a final status of denied
                                // can only come from this earlier entry.
                                storeAutomation(mac, PlistValue("denied"));
                            }),
                  kSpotifyScript, S::denied, "denied"},
        ProbeCase{"TimeoutKeepsEarlierGrant",
                  answering(AutomationConsent::granted,
                            [](SimMac& mac) {
                                mac.appleScript.failWithError(-1712, "AppleEvent timed out.");
                                storeAutomation(mac, PlistValue("granted"));
                            }),
                  kSpotifyScript, S::granted, "granted"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers overlapping requests. The second is made before any queue has run, so it shares the first
// one's probe: one script and one prompt serve both completions.
TEST(PermissionCenter, AutomationProbeRunsOnItsOwnQueueAndOnceForOverlappingRequests) {
    SimMac mac;
    installSpotify(mac);
    mac.privacy.setAutomationAnswer(AutomationConsent::denied);
    auto center = PermissionCenter::create(portsOf(mac));
    std::vector<PermissionStatus> completions;
    center->request(K::automation, [&](auto s) { completions.push_back(s); });
    center->request(K::automation, [&](auto s) { completions.push_back(s); });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(mac.appleScript.scriptsRun().size(), 1u);
    EXPECT_EQ(completions, (std::vector<PermissionStatus>{S::denied, S::denied}));
    EXPECT_EQ(mac.privacy.automationPromptCount("com.spotify.client"), 1);
    const auto& labels = mac.runtime.queueLabels();
    // Looks for the label among the queues the runtime has created, so renaming the probe's queue
    // breaks this check.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "com.quorvantile.macos.permissions.automation"),
              labels.end());

    // A later request probes again.
    center->request(K::automation);
    mac.runtime.runUntilIdle();
    // The list is cumulative: one script for the shared probe plus one for this later request
    // makes 2. Sharing ends once a probe has finished.
    EXPECT_EQ(mac.appleScript.scriptsRun().size(), 2u);
}

TEST(PermissionCenter, AutomationResultAfterTheCentreIsGoneIsDropped) {
    SimMac mac;
    installSpotify(mac);
    int completions = 0;
    // The centre is a temporary and is destroyed at the end of this statement, before the queues
    // get to run the probe's work.
    PermissionCenter::create(portsOf(mac))->request(K::automation, [&](auto) { ++completions; });
    mac.runtime.runUntilIdle();
    EXPECT_EQ(completions, 0);
    // Dropping the result covers the defaults as well as the completion, so nothing is remembered
    // from a probe whose centre has gone.
    EXPECT_FALSE(storedAutomation(mac).has_value());
}

// ---- System Settings panes ----

TEST(PermissionCenter, OpensEachPrivacyPaneTryingBothSchemes) {
    struct Case {
        PermissionKind kind;
        // The part of the pane identifier that follows "Privacy_".
        const char* section;
    };
    const Case cases[] = {{K::accessibility, "Accessibility"},   {K::inputMonitoring, "ListenEvent"},
                          {K::screenRecording, "ScreenCapture"}, {K::calendar, "Calendars"},
                          {K::automation, "Automation"},         {K::fullDiskAccess, "AllFiles"}};
    for (const auto& c : cases) {
        // Adds the section to every failure message in this round, since the checks below look
        // alike for all kinds.
        SCOPED_TRACE(c.section);
        std::string identifier = std::string("com.apple.preference.security?Privacy_") + c.section;
        {
            SimMac mac;
            EXPECT_TRUE(PermissionCenter::create(portsOf(mac))->openPrivacyPane(c.kind));
            // Comparing the whole list shows that the second scheme is not tried once the first
            // has worked.
            EXPECT_EQ(mac.workspace.openedURLs(),
                      std::vector<std::string>{"x-apple.systemsettings:" + identifier});
        }
        {
            SimMac mac;  // an older system that knows only the preferences scheme
            // With the first scheme unhandled, the centre must fall back to the other. The list
            // then holds only the URL that did open, not the failed attempt.
            mac.workspace.setURLSchemeHandled("x-apple.systemsettings", false);
            EXPECT_TRUE(PermissionCenter::create(portsOf(mac))->openPrivacyPane(c.kind));
            EXPECT_EQ(mac.workspace.openedURLs(),
                      std::vector<std::string>{"x-apple.systempreferences:" + identifier});
        }
        {
            SimMac mac;
            mac.workspace.setURLSchemeHandled("x-apple.systemsettings", false);
            mac.workspace.setURLSchemeHandled("x-apple.systempreferences", false);
            // When both schemes fail, the caller learns of it through the false result.
            EXPECT_FALSE(PermissionCenter::create(portsOf(mac))->openPrivacyPane(c.kind));
            EXPECT_TRUE(mac.workspace.openedURLs().empty());
        }
    }
}

}  // namespace
}  // namespace qvt
