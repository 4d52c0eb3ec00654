/*
 * Checks, on a simulated Mac, how the controller hides the Dock by writing autohide and a very
 * long delay into its preferences, and how it later puts the old values back. Taking over goes in
 * a fixed order: read the Dock's keys, save a record of them in the standard defaults domain,
 * write the new values, restart the Dock. Restoring goes the other way and drops the record once
 * the writes have succeeded. The stored record is the state that links runs, because a controller
 * built later on the same preferences picks it up. The tests therefore compare the Dock's domain,
 * the stored record and the restart count.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/SimMac.h"
#include "services/dock/DockIntegrationController.h"

namespace qvt {
namespace {

using Dict = PlistValue::Dictionary;
constexpr std::string_view kDock = "com.apple.dock";

class DockIntegrationTest : public ::testing::Test {
protected:
    // Writes the keys first and launches afterwards, so that the simulated Dock starts with these
    // values. The launch does not count as a restart, so restartCount() is still 0 when this
    // returns.
    void setDock(const Dict& contents) {
        // ASSERT_TRUE returns from this helper alone: after a failed write the Dock is not
        // launched, but the calling test goes on with the failure recorded.
        for (const auto& [key, value] : contents) ASSERT_TRUE(mac.preferences.setValue(kDock, key, value));
        mac.dock.launch();
    }
    // Returns the whole domain, so comparisons also catch keys that were added or left behind.
    Dict dock() const { return mac.preferences.domainContents(kDock); }
    std::optional<PlistValue> storedRecord() const {
        return mac.preferences.value(kStandardDefaultsDomain, kDockOverrideStateKey);
    }
    // A stored record is loaded during construction, so a test that needs one must write it before
    // calling this.
    DockIntegrationController makeController() { return {mac.preferences, mac.processes, mac.log}; }

    sim::SimMac mac;
};

// Takes the other keys by value and overwrites both override keys, whatever the argument held for
// them. The delay is a double on purpose, since the round trip also checks number types.
Dict suppressed(Dict others = {}) {
    others["autohide"] = true;
    others["autohide-delay"] = 1000.0;
    return others;
}

struct RoundTripCase {
    const char* name;
    // The Dock's domain at the start, and again the expected contents after restore().
    Dict before;
    // The expected contents between apply(true) and restore().
    Dict whileHeld;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would be
// shown as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class DockRoundTrip : public DockIntegrationTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(DockRoundTrip, TakesTheDockOverAndPutsBackExactlyWhatWasThere) {
    const auto& c = GetParam();
    setDock(c.before);
    auto controller = makeController();

    controller.apply(true);
    EXPECT_EQ(dock(), c.whileHeld);
    EXPECT_EQ(mac.dock.runningPreferences(), c.whileHeld) << "the Dock restarts to show the change";
    // Both optionals are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(controller.overrideState());
    ASSERT_TRUE(storedRecord());
    // The record in memory and the one in the preferences must agree, because a later run sees
    // just the stored one.
    EXPECT_EQ(*DockOverrideState::decode(*storedRecord()), *controller.overrideState());

    controller.restore();
    EXPECT_EQ(dock(), c.before) << "values, their types and absent keys all come back";
    EXPECT_EQ(mac.dock.runningPreferences(), c.before);
    // One restart for taking over and one for putting back.
    EXPECT_EQ(mac.dock.restartCount(), 2);
    EXPECT_FALSE(controller.overrideState());
    EXPECT_FALSE(storedRecord());
}

// The cases cover what a restore could lose. With OnlyDelayPresent, autohide was absent and must
// be removed again, not set to false. With IntegerDelayStaysInteger, the delay must return as 0
// and not as 0.0. With AutohideStoredAsNumber, the number 1 already counts as hidden, so that key
// is not rewritten and just the delay of 1000.0 is added.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockRoundTrip,
    ::testing::Values(
        RoundTripCase{"NoKeys", {}, suppressed()},
        RoundTripCase{"RealDelayAndOrientation",
                      {{"autohide", false}, {"autohide-delay", 0.5}, {"orientation", "left"}},
                      suppressed({{"orientation", "left"}})},
        RoundTripCase{"IntegerDelayStaysInteger",
                      {{"autohide", true}, {"autohide-delay", 0}, {"orientation", "bottom"}},
                      suppressed({{"orientation", "bottom"}})},
        RoundTripCase{
            "AutohideStoredAsNumber", {{"autohide", 1}}, {{"autohide", 1}, {"autohide-delay", 1000.0}}},
        RoundTripCase{"OnlyDelayPresent", {{"autohide-delay", 2.25}}, suppressed()},
        RoundTripCase{
            "OtherKeysUntouched",
            {{"tilesize", 48}, {"persistent-apps", PlistValue::array({"Safari"})}, {"autohide", false}},
            suppressed({{"tilesize", 48}, {"persistent-apps", PlistValue::array({"Safari"})}})}),
    [](const auto& info) { return std::string(info.param.name); });

// The record holds usable defaults together with flags saying that the keys did not exist.
// Restoring needs the flags: without them it would write false, 0 and "bottom" into a domain that
// had been empty.
TEST_F(DockIntegrationTest, RecordsMissingKeysAsAbsentWithTheirDefaults) {
    auto controller = makeController();
    controller.apply(true);
    DockOverrideState expected;
    expected.originalAutohide = false;
    expected.originalAutohideKeyWasPresent = false;
    expected.originalAutohideDelay = 0;
    expected.originalAutohideDelayKeyWasPresent = false;
    expected.originalOrientation = "bottom";
    expected.originalOrientationKeyWasPresent = false;
    // An empty optional is unequal to any value, so this also fails if no record was made.
    EXPECT_EQ(controller.overrideState(), expected);
}

// Both keys already hold the override values, so there is nothing to take over. Without a record,
// restore() has nothing to undo and leaves these settings in place.
TEST_F(DockIntegrationTest, DockAlreadyHiddenWithTheLongDelayIsLeftAlone) {
    setDock(suppressed());
    auto controller = makeController();
    controller.apply(true);
    EXPECT_FALSE(controller.overrideState());
    EXPECT_FALSE(storedRecord());
    // The two writes are autohide and autohide-delay from setDock().
    EXPECT_EQ(mac.preferences.writeCount(kDock), 2) << "only the test's own writes";
    controller.restore();
    EXPECT_EQ(mac.dock.restartCount(), 0);
}

// A present value that cannot be read as a boolean differs from an absent key, which counts as
// false. The original could not be recorded faithfully here, so the Dock is left as it is.
TEST_F(DockIntegrationTest, UnreadableAutohideSkipsTheTakeOver) {
    setDock({{"autohide", "yes"}});
    auto controller = makeController();
    controller.apply(true);
    EXPECT_FALSE(controller.overrideState());
    EXPECT_EQ(dock(), (Dict{{"autohide", "yes"}}));
    EXPECT_TRUE(mac.log.contains(LogLevel::debug, "Dock autohide status unavailable; skipping override."));
}

// While the override is held, the recorded orientation is enforced too. The first apply restarts
// the Dock once, the second writes "bottom" over "left" and makes it two, and the third finds no
// difference and leaves the count at two.
TEST_F(DockIntegrationTest, ReapplyingPutsBackOnlyWhatDrifted) {
    setDock({{"orientation", "bottom"}});
    auto controller = makeController();
    controller.apply(true);
    ASSERT_TRUE(mac.preferences.setValue(kDock, "orientation", "left"));  // the user moves the Dock

    controller.apply(true);
    EXPECT_EQ(dock(), suppressed({{"orientation", "bottom"}}));
    EXPECT_EQ(mac.dock.restartCount(), 2);
    controller.apply(true);
    EXPECT_EQ(mac.dock.restartCount(), 2) << "nothing drifted, nothing written";
}

// Passing false takes the same way back as restore(). The record is gone afterwards, which is why
// the further restore() adds no third restart.
TEST_F(DockIntegrationTest, ApplyFalseRestores) {
    setDock({{"autohide", false}});
    auto controller = makeController();
    controller.apply(true);
    controller.apply(false);
    EXPECT_EQ(dock(), (Dict{{"autohide", false}}));
    EXPECT_FALSE(controller.overrideState());
    controller.restore();
    EXPECT_EQ(mac.dock.restartCount(), 2) << "a second restore does nothing";
}

TEST_F(DockIntegrationTest, ARecordLeftByACrashedRunIsRestoredByTheNextRun) {
    setDock({{"autohide", false}, {"autohide-delay", 0.2}});
    // The temporary controller is destroyed at the end of this statement. Its destructor must
    // leave the override and the record alone, or this would not stand for a crash.
    makeController().apply(true);  // that run ends without restoring

    auto next = makeController();
    ASSERT_TRUE(next.overrideState());
    // The Dock still holds the delay of 1000 from the earlier run. Recording again here would save
    // that as the original and lose the 0.2.
    next.apply(true);
    EXPECT_EQ(next.overrideState()->originalAutohideDelay, 0.2) << "the first record is kept";
    next.restore();
    EXPECT_EQ(dock(), (Dict{{"autohide", false}, {"autohide-delay", 0.2}}));
}

// A record may lack the fields for delay and orientation. Loading accepts that, and apply(true)
// fills in what it can from the Dock and writes the completed record back.
TEST_F(DockIntegrationTest, AnOlderRecordIsCompletedFromTheDockAndSavedAgain) {
    setDock(suppressed({{"orientation", "left"}}));
    std::string text = R"({"originalAutohide":false})";
    ASSERT_TRUE(mac.preferences.setValue(kStandardDefaultsDomain, kDockOverrideStateKey,
                                         PlistValue::data(PlistValue::Data(text.begin(), text.end()))));
    auto controller = makeController();
    ASSERT_TRUE(controller.overrideState());
    EXPECT_TRUE(controller.overrideState()->originalAutohideKeyWasPresent) << "missing means present";

    controller.apply(true);
    auto saved = DockOverrideState::decode(*storedRecord());
    ASSERT_TRUE(saved);
    // The delay is taken from the Dock as it stands now, so the value that enters the record is
    // the 1000.0 already in place.
    EXPECT_EQ(saved->originalAutohideDelay, 1000.0);
    EXPECT_EQ(saved->originalAutohideDelayKeyWasPresent, true);
    EXPECT_EQ(saved->originalOrientationKeyWasPresent, true);
    // The record then says that the orientation key was present without giving its value.
    EXPECT_FALSE(saved->originalOrientation) << "the orientation itself is never re-read";
}

TEST_F(DockIntegrationTest, AFailedRestoreKeepsTheRecordUntilARestoreSucceeds) {
    const Dict before{{"autohide", false}, {"autohide-delay", 0.5}};
    setDock(before);
    auto controller = makeController();
    controller.apply(true);

    // Just the Dock's domain refuses writes; the record's domain still works, so keeping the
    // record is the controller's decision and not a side effect of the failure.
    mac.preferences.failWrites(kDock, true);
    controller.restore();
    EXPECT_TRUE(controller.overrideState());
    ASSERT_TRUE(storedRecord());
    // The one restart comes from apply(true).
    EXPECT_EQ(mac.dock.restartCount(), 1) << "nothing to show, so no restart";
    EXPECT_TRUE(
        mac.log.contains(LogLevel::error, "Failed to write Dock preference autohide (reason: restore)"));

    // A later run still knows what to put back.
    mac.preferences.failWrites(kDock, false);
    // The new controller knows the originals from the stored record alone.
    auto next = makeController();
    next.restore();
    EXPECT_EQ(dock(), before);
    EXPECT_FALSE(storedRecord());
}

// Here the writes themselves succeed but flushing them fails. That counts as a failed restore as
// well: the record stays, no restart follows, and the same controller can try again.
TEST_F(DockIntegrationTest, AFailedSynchronisationOfTheRestoreKeepsTheRecord) {
    setDock({{"autohide", false}});
    auto controller = makeController();
    controller.apply(true);

    mac.preferences.failSynchronize(kDock, true);
    controller.restore();
    EXPECT_TRUE(controller.overrideState());
    EXPECT_TRUE(storedRecord());
    EXPECT_EQ(mac.dock.restartCount(), 1);
    EXPECT_TRUE(
        mac.log.contains("CFPreferencesAppSynchronize failed for Dock preferences (reason: restore)."));

    mac.preferences.failSynchronize(kDock, false);
    controller.restore();
    EXPECT_FALSE(controller.overrideState());
    EXPECT_FALSE(storedRecord());
}

// The record has to be stored before the first write to the Dock. In the other order, a failure
// here would leave a changed Dock with no knowledge of its old settings.
TEST_F(DockIntegrationTest, TheDockIsNotTouchedWhenTheRecordCannotBeSaved) {
    struct Case {
        const char* name;
        bool failWrite;
        bool failSynchronize;
    };
    for (const auto& c : {Case{"write", true, false}, Case{"synchronize", false, true}}) {
        SCOPED_TRACE(c.name);
        // A new Mac for each case keeps the failures and log lines of one case out of the next.
        sim::SimMac fresh;
        fresh.preferences.failWrites(kStandardDefaultsDomain, c.failWrite);
        fresh.preferences.failSynchronize(kStandardDefaultsDomain, c.failSynchronize);
        DockIntegrationController controller(fresh.preferences, fresh.processes, fresh.log);
        controller.apply(true);
        EXPECT_FALSE(controller.overrideState());
        EXPECT_TRUE(fresh.preferences.domainContents(kDock).empty());
        EXPECT_EQ(fresh.dock.restartCount(), 0);
        EXPECT_TRUE(fresh.log.contains(LogLevel::error, "Failed to persist Dock override state"));
    }
}

TEST_F(DockIntegrationTest, RestartsTheDockWithKillallWithoutWaiting) {
    auto controller = makeController();
    controller.apply(true);
    using Invocation = sim::SimProcesses::Invocation;
    // The last field is false because the controller does not wait for killall to finish.
    // Comparing the whole list also shows that nothing else was launched.
    EXPECT_EQ(mac.processes.invocations(), (std::vector<Invocation>{{"/usr/bin/killall", {"Dock"}, false}}));
}

// A failed restart does not undo the take-over: the preferences and the record stay, so a later
// restore is still possible. The problem is logged at debug level.
TEST_F(DockIntegrationTest, AMissingOrFailingKillallIsLoggedAndThePreferencesStillChange) {
    struct Case {
        const char* name;
        bool remove;
        const char* logLine;
    };
    for (const auto& c : {Case{"missing", true, "killall not found; unable to restart Dock (reason: apply)."},
                          Case{"failing", false, "Failed to restart Dock (reason: apply): "}}) {
        SCOPED_TRACE(c.name);
        sim::SimMac fresh;
        if (c.remove)
            fresh.processes.removeTool("/usr/bin/killall");
        else
            fresh.processes.failLaunches("/usr/bin/killall", true);
        DockIntegrationController controller(fresh.preferences, fresh.processes, fresh.log);
        controller.apply(true);
        EXPECT_EQ(fresh.preferences.domainContents(kDock), suppressed());
        EXPECT_TRUE(controller.overrideState());
        EXPECT_EQ(fresh.dock.restartCount(), 0);
        EXPECT_TRUE(fresh.log.contains(LogLevel::debug, c.logLine));
    }
}

// The values fail at successive stages: not plist data, not JSON, not an object, no
// originalAutohide, and wrong types. The last one shows that an optional field may be missing, but
// one of the wrong type rejects the whole record.
TEST_F(DockIntegrationTest, AnUnreadableStoredRecordCountsAsNone) {
    auto bytes = [](std::string text) {
        return PlistValue::data(PlistValue::Data(text.begin(), text.end()));
    };
    for (const PlistValue& stored : {PlistValue("not data"), bytes("not json"), bytes("[]"), bytes("{}"),
                                     bytes(R"({"originalAutohide":"no"})"),
                                     bytes(R"({"originalAutohide":true,"originalAutohideDelay":"5"})")}) {
        sim::SimMac fresh;
        ASSERT_TRUE(fresh.preferences.setValue(kStandardDefaultsDomain, kDockOverrideStateKey, stored));
        DockIntegrationController controller(fresh.preferences, fresh.processes, fresh.log);
        EXPECT_FALSE(controller.overrideState());
    }
}

TEST(DockOverrideState, WritesOptionalFieldsOnlyWhenPresent) {
    DockOverrideState state;
    state.originalAutohide = true;
    // The key-present flag for autohide appears although the test never set it, so it starts as
    // true. Unset optionals are left out, not written as null.
    EXPECT_EQ(
        JSONValue(state.toJSON()),
        JSONValue(JSONValue::Object{{"originalAutohide", true}, {"originalAutohideKeyWasPresent", true}}));

    state.originalAutohideDelay = 0.75;
    state.originalAutohideDelayKeyWasPresent = true;
    state.originalOrientation = "left";
    state.originalOrientationKeyWasPresent = true;
    auto encoded = state.encode();
    ASSERT_TRUE(encoded);
    EXPECT_EQ(DockOverrideState::decode(*encoded).value(), state);
}

// JSON has no notation for infinity, so encoding gives an empty result instead of a record that
// could not be read back.
TEST(DockOverrideState, ANonFiniteDelayCannotBeEncoded) {
    DockOverrideState state;
    state.originalAutohideDelay = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(state.encode());
}

}  // namespace
}  // namespace qvt
