/*
 * Exercises a preferences store that keeps one property list file per domain, with the fixture
 * giving each of its tests a fresh temporary folder. Changes are first held in memory as pending
 * and reach the file through synchronize, a background delay, a wait for durability or the end of
 * the instance. Tests mostly write through one instance and then decode the file directly or read
 * it through a second instance, so that values in the first one's memory cannot hide a lost write.
 * Failures are provoked with damaged files, a blocked temporary path and a killed child process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/linux/AtomicFileWriter.h"
#include "platform/linux/PlistFilePreferences.h"
#include "platform/plist/PlistCodec.h"
#include "platform/sim/SimLog.h"

namespace qvt::host {
namespace {

namespace fs = std::filesystem;
using Options = PlistFilePreferences::Options;

constexpr std::string_view kDomain = "com.quorvantile.macos";
// With no delay given, nothing is written behind a test's back: the file changes when the test
// calls synchronize or when the instance ends.
const Options kNoBackgroundWrites{std::nullopt};

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Makes the folder too, because a damaged file has to be in place before any store has had a
// reason to create it.
void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits for another thread's work without sleeping; the deadline only turns a hang into a failure.
template <typename Condition>
bool waitUntil(Condition condition) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    // Asked once more, so a condition that came true just as the deadline passed still counts.
    return condition();
}

class PlistFilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qvt-preferences-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Only named here, not created. The store makes it when it first writes, and the test of
        // refused names relies on root_ staying empty until then.
        folder_ = root_ / "quorvantile" / "preferences";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path fileOf(std::string_view domain) const { return folder_ / (std::string(domain) + ".plist"); }
    // Finds the kept copies of damaged files by prefix, since the end of the name differs from
    // copy to copy. A folder that does not exist yet counts as no copies, where directory_iterator
    // would throw.
    std::vector<fs::path> asideFiles(std::string_view domain) const {
        std::vector<fs::path> found;
        if (!fs::exists(folder_)) return found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename().string().starts_with(std::string(domain) + ".plist.corrupt-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path root_;
    fs::path folder_;
    // Shared by all the instances a test opens, so entries add up until clear is called.
    sim::SimLog log_;
};

// Uses values that are easy to damage on the way: bytes that include NUL and 0xFF, text beyond
// ASCII, the smallest 64-bit integer, a whole number stored as a real, a date with half a second,
// and empty data two dictionaries down.
PlistValue::Dictionary everyKind() {
    return {
        {"data", PlistValue::data({0x00, 0x7B, 0x22, 0xFF})},
        {"string", "Quorvantile \xE2\x80\x94 caf\xC3\xA9"},
        {"integer", std::numeric_limits<std::int64_t>::min()},
        {"real", 0.75},
        {"wholeReal", 2.0},
        {"boolean", true},
        {"date", PlistValue::Date{790'000'000.5}},
        {"array",
         PlistValue::array({1, "two", PlistValue::array({3.5}), PlistValue::dictionary({{"k", false}})})},
        {"dictionary",
         PlistValue::dictionary({{"nested", PlistValue::dictionary({{"deeper", PlistValue::data({})}})}})},
    };
}

TEST_F(PlistFilePreferencesTest, EveryKindRoundTripsThroughTheFileIntoAFreshInstance) {
    {
        // This instance has a scope of its own, so it is gone before the file is checked and the
        // later one can only know what the disk holds.
        PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
        for (const auto& [key, value] : everyKind()) ASSERT_TRUE(prefs.setValue(kDomain, key, value)) << key;
        EXPECT_FALSE(fs::exists(fileOf(kDomain))) << "writes wait for synchronize";
        ASSERT_TRUE(prefs.synchronize(kDomain));
        EXPECT_TRUE(prefs.pendingDomains().empty());
    }
    auto onDisk = PlistCodec::readFile(fileOf(kDomain).string());
    ASSERT_TRUE(onDisk) << onDisk.error().message;
    EXPECT_EQ(*onDisk, PlistValue::dictionary(everyKind()));
    // These eight bytes open a binary property list, so the check also rules out the XML form.
    EXPECT_EQ(readBytes(fileOf(kDomain)).substr(0, 8), "bplist00");
    // Reduced to the permission bits, the mode must be exactly 0600: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(fs::status(fileOf(kDomain)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    PlistFilePreferences fresh(folder_.string(), log_, kNoBackgroundWrites);
    for (const auto& [key, value] : everyKind()) EXPECT_EQ(fresh.value(kDomain, key), value) << key;
    EXPECT_EQ(fresh.value(kDomain, "data")->kind(), PlistValue::Kind::data);
    // Asks for the kind itself, so the check does not depend on whether equality tells 2.0 from 2.
    EXPECT_EQ(fresh.value(kDomain, "wholeReal")->kind(), PlistValue::Kind::real);
    EXPECT_EQ(fresh.keys(kDomain).size(), everyKind().size());
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(PlistFilePreferencesTest, RemovalsAndPendingChangesReachTheFileWhenTheInstanceEnds) {
    {
        PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
        ASSERT_TRUE(prefs.setValue(kDomain, "kept", 1));
        ASSERT_TRUE(prefs.setValue(kDomain, "removed", 2));
        ASSERT_TRUE(prefs.synchronize(kDomain));
        // The removal and the second domain are still pending when the scope closes. With
        // background writes off, only the end of the instance can bring them to their files.
        ASSERT_TRUE(prefs.removeValue(kDomain, "removed"));
        ASSERT_TRUE(prefs.setValue("com.apple.dock", "autohide", true));
    }
    PlistFilePreferences fresh(folder_.string(), log_, kNoBackgroundWrites);
    EXPECT_EQ(fresh.keys(kDomain), std::vector<std::string>{"kept"});
    EXPECT_EQ(fresh.value("com.apple.dock", "autohide"), PlistValue(true));
}

TEST_F(PlistFilePreferencesTest, AChangeReachesTheFileInTheBackgroundWithoutSynchronize) {
    // A delay of zero lets the background writer start without waiting, so the test needs no
    // synchronize.
    PlistFilePreferences prefs(folder_.string(), log_, Options{0.0});
    ASSERT_TRUE(prefs.setValue(kDomain, "quorvantile.settings", PlistValue::data({1, 2, 3})));
    // The file is read right after this, so the test relies on a domain leaving the pending list
    // only once its file is in place.
    ASSERT_TRUE(waitUntil([&] { return prefs.pendingDomains().empty(); }));
    auto onDisk = PlistCodec::readFile(fileOf(kDomain).string());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, PlistValue::dictionary({{"quorvantile.settings", PlistValue::data({1, 2, 3})}}));
}

TEST_F(PlistFilePreferencesTest, AFailedWriteLeavesTheOldFileWholeAndIsRetried) {
    PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
    ASSERT_TRUE(prefs.setValue(kDomain, "version", 1));
    ASSERT_TRUE(prefs.synchronize(kDomain));
    // The raw bytes are kept rather than the decoded value, so even a partly overwritten file
    // would show as a difference.
    const std::string before = readBytes(fileOf(kDomain));

    // A folder where the temporary file must go makes the write fail before the rename.
    const fs::path squatter = AtomicFileWriter::temporaryPathFor(fileOf(kDomain).string());
    fs::create_directory(squatter);
    ASSERT_TRUE(prefs.setValue(kDomain, "version", 2));
    auto failed = prefs.synchronize(kDomain);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "io_error");
    EXPECT_EQ(readBytes(fileOf(kDomain)), before);
    EXPECT_EQ(prefs.value(kDomain, "version"), PlistValue(2)) << "the change is kept in memory";
    EXPECT_EQ(prefs.pendingDomains(), std::vector<std::string>{std::string(kDomain)});
    EXPECT_TRUE(fs::is_directory(squatter)) << "a folder that is not ours is left alone";

    // No new setValue comes before this second synchronize. It has to pick up the change that the
    // failed one left pending.
    fs::remove(squatter);
    ASSERT_TRUE(prefs.synchronize(kDomain));
    EXPECT_EQ(PlistCodec::readFile(fileOf(kDomain).string())->find("version")->asInteger(), 2);
    EXPECT_FALSE(fs::exists(squatter)) << "no temporary file is left behind";
}

// What one wait for durability was told, from the writer's thread.
struct DurableOutcome {
    std::atomic<bool> isSettled{false};
    std::mutex mutex;
    std::optional<Result<void>> outcome;

    // The returned function holds this object's address, so the object must outlive the wait it is
    // given to. That is why the tests wait for isSettled before they go on.
    std::function<void(Result<void>)> callback() {
        return [this](Result<void> result) {
            std::lock_guard lock(mutex);
            outcome = std::move(result);
            // Set last. A thread that sees true may then read outcome without the mutex, because
            // the atomic store makes the earlier write visible to it.
            isSettled = true;
        };
    }
};

TEST_F(PlistFilePreferencesTest, AWaitForDurabilityWritesAtOnceAndTellsTheOutcome) {
    // A background delay far longer than any test: only the wait can make the write happen.
    PlistFilePreferences prefs(folder_.string(), log_, Options{3600.0});
    DurableOutcome nothingPending;
    EXPECT_FALSE(prefs.notifyWhenDurable(nothingPending.callback())) << "nothing to wait for";

    ASSERT_TRUE(prefs.setValue(kDomain, "version", 1));
    // The second domain shows that one wait covers every pending domain and not just the first.
    ASSERT_TRUE(prefs.setValue("com.example.other", "a", 1));
    DurableOutcome written;
    ASSERT_TRUE(prefs.notifyWhenDurable(written.callback()));
    ASSERT_TRUE(waitUntil([&] { return written.isSettled.load(); }));
    EXPECT_TRUE(*written.outcome);
    EXPECT_EQ(PlistCodec::readFile(fileOf(kDomain).string())->find("version")->asInteger(), 1);
    EXPECT_TRUE(fs::exists(fileOf("com.example.other")));
    EXPECT_TRUE(prefs.pendingDomains().empty());

    // The blocked temporary path makes the next write fail. The callback must still run and carry
    // the error, or a caller would wait forever.
    const fs::path squatter = AtomicFileWriter::temporaryPathFor(fileOf(kDomain).string());
    fs::create_directory(squatter);
    ASSERT_TRUE(prefs.setValue(kDomain, "version", 2));
    DurableOutcome failed;
    ASSERT_TRUE(prefs.notifyWhenDurable(failed.callback()));
    ASSERT_TRUE(waitUntil([&] { return failed.isSettled.load(); }));
    ASSERT_FALSE(*failed.outcome) << "a write that failed is reported to the waiter";
    EXPECT_EQ(failed.outcome->error().code, "io_error");

    fs::remove(squatter);
    // Version 2 did not reach the file. Setting 3 replaces it in memory, and with the path free
    // again the file must end with 3.
    ASSERT_TRUE(prefs.setValue(kDomain, "version", 3));
    DurableOutcome retried;
    ASSERT_TRUE(prefs.notifyWhenDurable(retried.callback()));
    ASSERT_TRUE(waitUntil([&] { return retried.isSettled.load(); }));
    EXPECT_TRUE(*retried.outcome);
    EXPECT_EQ(PlistCodec::readFile(fileOf(kDomain).string())->find("version")->asInteger(), 3);
}

TEST_F(PlistFilePreferencesTest, AKillInTheMiddleOfWritingLeavesAWholeFile) {
    // Half a MiB per round makes each write long enough that the kill has a fair chance of landing
    // inside one.
    constexpr std::size_t kPayloadSize = 512 * 1024;
    // The child gets its own copy of the fixture and never leaves its loop, so only the parent
    // reaches the checks below.
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // The child writes rounds until it is killed, most likely in the middle of one.
        PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
        // The payload is filled with the low 8 bits of the round, so round 300 gives bytes of 44.
        // This ties the two values together: a file mixing two rounds would have a payload that
        // does not match its number.
        for (std::int64_t round = 1;; ++round) {
            (void)prefs.setValue(kDomain, "round", round);
            (void)prefs.setValue(
                kDomain, "payload",
                PlistValue::data(PlistValue::Data(kPayloadSize, static_cast<std::uint8_t>(round))));
            (void)prefs.synchronize(kDomain);
        }
    }
    // Reads the file while the child is still replacing it. Zero stands for no readable file or no
    // round in it, so the wait below just carries on.
    auto roundOnDisk = [&]() -> std::int64_t {
        auto onDisk = PlistCodec::readFile(fileOf(kDomain).string());
        if (!onDisk || !onDisk->find("round")) return 0;
        return onDisk->find("round")->asInteger().value_or(0);
    };
    // Waiting for round 3 makes sure that the child has already replaced a finished file before it
    // is killed.
    bool isWriting = waitUntil([&] { return roundOnDisk() >= 3; });
    // The child is killed and reaped before the assertion, so a failed wait leaves no writer
    // running and nothing changes the file while it is checked.
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(isWriting);

    auto onDisk = PlistCodec::readFile(fileOf(kDomain).string());
    ASSERT_TRUE(onDisk) << onDisk.error().message;
    std::int64_t round = onDisk->find("round")->asInteger().value_or(0);
    const auto* payload = onDisk->find("payload")->asData();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(*payload, PlistValue::Data(kPayloadSize, static_cast<std::uint8_t>(round)))
        << "round " << round;

    PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
    EXPECT_EQ(prefs.value(kDomain, "round"), PlistValue(round));
    // The child logged into its own copy of log_, so this speaks for the instance just opened: it
    // found nothing to complain about.
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(PlistFilePreferencesTest,
       AnUnreadableFileReadsAsEmptyIsReportedOnceAndIsKeptAsideBeforeTheFirstWrite) {
    std::string validArray = *PlistCodec::encode(PlistValue::array({1}), PlistFormat::binary);
    std::string validDictionary =
        *PlistCodec::encode(PlistValue::dictionary({{"a", 1}}), PlistFormat::binary);
    struct Case {
        const char* name;
        std::string contents;
    };
    // The cases run from bytes that are no property list, through an empty file and a binary list
    // that lost its last five bytes, to a list that decodes well but has an array at its root,
    // where keys have no place.
    const Case cases[] = {
        {"text", "not a property list"},
        {"empty", ""},
        {"truncated", validDictionary.substr(0, validDictionary.size() - 5)},
        {"arrayAtTheRoot", validArray},
    };
    for (const auto& c : cases) {
        // The cases share one folder, so each gets its own domain. Otherwise the copies kept for
        // one case would be counted in the next.
        const std::string domain = std::string("com.quorvantile.test.") + c.name;
        writeBytes(fileOf(domain), c.contents);
        // Drops the entries of the case before, so the count of one below is for this case alone.
        log_.clear();
        {
            // Both reads below need the file, yet one log entry is expected: the instance has to
            // remember that the file was unreadable.
            PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
            EXPECT_EQ(prefs.value(domain, "a"), std::nullopt) << c.name;
            EXPECT_TRUE(prefs.keys(domain).empty()) << c.name;
            EXPECT_EQ(log_.entries().size(), 1u) << c.name << ": reported once";
            EXPECT_TRUE(log_.contains(LogLevel::error, "Unreadable preferences file")) << c.name;
        }
        // The first instance has ended by now, so this also shows that ending without changes
        // writes nothing over the damaged file.
        EXPECT_EQ(readBytes(fileOf(domain)), c.contents) << c.name << ": reading alone changes nothing";
        EXPECT_TRUE(asideFiles(domain).empty()) << c.name;

        PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
        // A new instance meets the same damage, this time with a change to save. The old bytes
        // must be kept under another name first, and the new file then holds b and nothing else.
        ASSERT_TRUE(prefs.setValue(domain, "b", 2)) << c.name;
        ASSERT_TRUE(prefs.synchronize(domain)) << c.name;
        auto aside = asideFiles(domain);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(readBytes(aside.front()), c.contents) << c.name;
        EXPECT_EQ(*PlistCodec::readFile(fileOf(domain).string()), PlistValue::dictionary({{"b", 2}}))
            << c.name;
    }
}

TEST_F(PlistFilePreferencesTest, AFileKeptAsideEarlierIsNotOverwrittenByTheNextOne) {
    const std::string domain = "com.quorvantile.test.twice";
    // Each pass damages the file again, over the good one that the pass before it wrote, and opens
    // a new instance. That instance must pick a name for its copy that is not taken, even when
    // both passes run within a moment.
    for (const char* contents : {"first damage", "second damage"}) {
        writeBytes(fileOf(domain), contents);
        PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
        ASSERT_TRUE(prefs.setValue(domain, "k", 1));
        ASSERT_TRUE(prefs.synchronize(domain));
    }
    auto aside = asideFiles(domain);
    ASSERT_EQ(aside.size(), 2u);
    // A set is used because the order in which a folder lists its files is not fixed.
    std::set<std::string> kept{readBytes(aside[0]), readBytes(aside[1])};
    EXPECT_EQ(kept, (std::set<std::string>{"first damage", "second damage"}));
}

TEST_F(PlistFilePreferencesTest, RefusesDomainNamesThatCouldLeaveTheFolder) {
    PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
    // Besides separators and absolute paths, these cover control characters, two dots inside a
    // name and a name of 201 letters. The length 5 keeps the NUL and the x behind it, where the
    // plain literal would end after three letters.
    const std::string refused[] = {
        "",
        "..",
        "../escape",
        "a/b",
        "/etc/passwd",
        "a\\b",
        "with\nnewline",
        std::string("nul\0x", 5),
        "com..quorvantile",
        std::string(201, 'a'),
    };
    for (const auto& name : refused) {
        // The calls that change or save report invalid_domain, while the reading calls just find
        // nothing, as for a domain without values.
        auto written = prefs.setValue(name, "k", 1);
        ASSERT_FALSE(written) << name;
        EXPECT_EQ(written.error().code, "invalid_domain") << name;
        EXPECT_EQ(prefs.removeValue(name, "k").error().code, "invalid_domain") << name;
        EXPECT_EQ(prefs.synchronize(name).error().code, "invalid_domain") << name;
        EXPECT_EQ(prefs.value(name, "k"), std::nullopt) << name;
        EXPECT_TRUE(prefs.keys(name).empty()) << name;
        EXPECT_EQ(prefs.pathFor(name), std::nullopt) << name;
    }
    EXPECT_TRUE(prefs.pendingDomains().empty());
    // Even the preferences folder must be absent: names are refused before anything is created.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 0)
        << "nothing was written";

    // A single leading dot is accepted, so the refusal of dots above is about two in a row.
    for (const char* accepted : {".GlobalPreferences", "com.apple.dock", "com.apple.ncprefs"}) {
        ASSERT_TRUE(prefs.setValue(accepted, "k", 1)) << accepted;
        ASSERT_TRUE(prefs.synchronize(accepted)) << accepted;
        EXPECT_TRUE(fs::exists(fileOf(accepted))) << accepted;
    }
}

TEST_F(PlistFilePreferencesTest, AValueTheFileCannotHoldIsRefusedAndTheDomainStillSaves) {
    PlistFilePreferences prefs(folder_.string(), log_, kNoBackgroundWrites);
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one. The value is refused
    // when it is set, because once accepted it would stand in the way of saving everything else in
    // the domain.
    auto refused = prefs.setValue(kDomain, "text", std::string("\xC3\x28"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "unencodable");
    // Keys follow the same rule as text: the byte 0xFF occurs nowhere in valid UTF-8.
    EXPECT_FALSE(prefs.setValue(kDomain, std::string("bad\xFF key"), 1));
    EXPECT_EQ(prefs.value(kDomain, "text"), std::nullopt);
    ASSERT_TRUE(prefs.setValue(kDomain, "good", "text"));
    // One byte past the limit. The refused value must leave no trace, so the file below holds only
    // the good one.
    auto tooLarge = prefs.setValue(kDomain, "huge", PlistValue::data(PlistValue::Data(
                                                       PlistFilePreferences::kMaxValueBytes + 1, 0x41)));
    ASSERT_FALSE(tooLarge) << "a value that could fill the file is refused";
    EXPECT_EQ(tooLarge.error().code, "too_large");
    ASSERT_TRUE(prefs.synchronize(kDomain));
    EXPECT_EQ(*PlistCodec::readFile(fileOf(kDomain).string()), PlistValue::dictionary({{"good", "text"}}));
}

TEST_F(PlistFilePreferencesTest, ConcurrentWritersAndSynchronizeLoseNothing) {
    {
        // A delay of zero makes the background writer compete with the four threads and with their
        // own synchronize calls.
        PlistFilePreferences prefs(folder_.string(), log_, Options{0.0});
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&, w] {
                // Each thread has keys of its own, such as w2.17, so no write replaces another and
                // 4 threads with 50 keys each must give the 200 entries counted below.
                for (int i = 0; i < 50; ++i) {
                    ASSERT_TRUE(
                        prefs.setValue(kDomain, "w" + std::to_string(w) + "." + std::to_string(i), i));
                    // True for 0, 10, 20, 30 and 40, so each thread synchronizes five times while
                    // the others may still be setting values.
                    if (i % 10 == 0) {
                        ASSERT_TRUE(prefs.synchronize(kDomain));
                    }
                }
            });
        }
        // The threads use prefs, so they must finish before the scope ends it. That end then
        // writes whatever is still pending.
        for (auto& writer : writers) writer.join();
    }
    auto onDisk = PlistCodec::readFile(fileOf(kDomain).string());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->asDictionary()->size(), 200u);
}

TEST(PlistFilePreferencesFolder, FollowsXdgConfigHomeElseTheHomeFolder) {
    // The pointers from getenv may go stale once setenv changes the variables, so both values are
    // copied first. An empty optional keeps unset apart from set but empty.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    std::optional<std::string> xdg = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    std::optional<std::string> home = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
    setenv("HOME", "/home/someone", 1);
    struct Case {
        const char* name;
        std::optional<std::string> configHome;
        std::string expected;
    };
    // Only an absolute XDG_CONFIG_HOME is followed. A relative or empty one is treated like an
    // unset one and leads to .config in the home folder.
    const Case cases[] = {
        {"set", "/srv/config", "/srv/config/quorvantile/preferences"},
        {"unset", std::nullopt, "/home/someone/.config/quorvantile/preferences"},
        {"relative", "relative/config", "/home/someone/.config/quorvantile/preferences"},
        {"empty", "", "/home/someone/.config/quorvantile/preferences"},
    };
    for (const auto& c : cases) {
        if (c.configHome)
            setenv("XDG_CONFIG_HOME", c.configHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(PlistFilePreferences::defaultFolder(), c.expected) << c.name;
    }
    // The environment belongs to the whole process, so it is put back for the tests that run
    // afterwards, including the unset state.
    if (xdg)
        setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (home)
        setenv("HOME", home->c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace qvt::host
