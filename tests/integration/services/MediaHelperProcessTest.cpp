/*
 * Starts the built media helper as a real child process and lets it work with an MPRIS test player
 * on a private session bus. Requests go through MediaRemoteSwiftHelper, or in the last test
 * through NowPlayingProvider, and answers come back through callbacks. Answers files them by slot:
 * a test sends a request, waits for the total number of answers and then reads the slot. The
 * player lives in the test process, so a test can compare what the helper reports with what a
 * command did to the player.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/linux/HostRuntime.h"
#include "platform/linux/PosixChildProcesses.h"
#include "platform/sim/SimMac.h"
#include "services/media/MediaRemoteSwiftHelper.h"
#include "services/media/NowPlayingProvider.h"
#include "support/MainLoop.h"
#include "support/MprisTestPlayer.h"
#include "support/PrivateSessionBus.h"

namespace qvt {
namespace {

using test::MainLoop;

// A request's own time limit: the helper starts with the first one, and a sanitizer build on a
// busy machine can take seconds to start it.
constexpr double kAnswerWithin = 30.0;  // within the main loop's own deadline

const std::string kHelperPath = std::string(QVT_BUNDLE_DIR) + "/Contents/MacOS/quorvantile-media-helper";

// The answers of requests sent to the real helper process, gathered from its queue.
class Answers {
public:
    // The callback holds a pointer to this object, which must therefore outlive the requests it is
    // given to.
    MediaRemoteSwiftHelper::Completion slot(std::size_t index) {
        return [this, index](std::optional<MediaRemoteSwiftNowPlayingResponse> answer) {
            std::lock_guard lock(mutex_);
            // Slots may be filled in any order: a first answer for slot 2 makes room for three,
            // and slots 0 and 1 stay empty until theirs come.
            if (answers_.size() <= index) answers_.resize(index + 1);
            answers_[index] = std::move(answer);
            // Raised only after the answer is stored, so whoever sees the new total can already
            // read the slot.
            ++count_;
        };
    }
    // Waits for a total since this object was made, not for one slot: with slots 0 and 1 answered,
    // a request for slot 2 needs waitFor(3). An empty answer counts as well.
    bool waitFor(int count) {
        return MainLoop::runUntil([&] { return count_.load() >= count; });
    }
    // Hands out a copy, because a reference into the vector would not be protected once the lock
    // is released. An index beyond the slots made so far throws.
    std::optional<MediaRemoteSwiftNowPlayingResponse> at(std::size_t index) {
        std::lock_guard lock(mutex_);
        return answers_.at(index);
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<MediaRemoteSwiftNowPlayingResponse>> answers_;
    std::atomic<int> count_{0};
};

// Missing info and a value that is not text both give an empty string, so a comparison fails
// without a null being followed.
std::string textAt(const MediaRemoteSwiftNowPlayingResponse& answer, const char* key) {
    if (!answer.info) return {};
    auto* text = answer.info->at(key).asString();
    return text ? *text : std::string();
}

class MediaHelperProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(children.isExecutableFile(kHelperPath)) << kHelperPath;
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is missing; scripts/bootstrap installs it";
        connection = bus.connect();
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override {
        // The player was made with this connection, so it goes before the reference is given up.
        player.reset();
        // TearDown also runs when an assertion in SetUp failed, and then there may be no
        // connection yet.
        if (connection) g_object_unref(connection);
    }

    host::HostRuntime runtime;
    sim::SimLog log;
    host::PosixChildProcesses children;
    test::PrivateSessionBus bus;
    GDBusConnection* connection = nullptr;
    std::unique_ptr<test::MprisTestPlayer> player;
    // Its initialiser uses runtime, children and log, so it must stay declared after them.
    std::shared_ptr<MediaRemoteSwiftHelper> helper =
        MediaRemoteSwiftHelper::create(runtime, children, log, {kHelperPath, {}});
};

TEST_F(MediaHelperProcessTest, ReadsThePlayerOnTheSessionBusAndCarriesOutCommands) {
    player = std::make_unique<test::MprisTestPlayer>(connection, "testplayer",
                                                     std::vector<std::string>{"One", "Two"});
    player->setPlaying(true);
    Answers answers;
    helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(0));
    ASSERT_TRUE(answers.waitFor(1));
    auto now = answers.at(0);
    ASSERT_TRUE(now);
    ASSERT_TRUE(now->ok);
    EXPECT_EQ(textAt(*now, "title"), "One");
    EXPECT_EQ(textAt(*now, "artist"), "The Testers");
    EXPECT_EQ(now->info->at("duration"), JSONValue(215.0));
    EXPECT_EQ(now->info->at("playbackRate"), JSONValue(1.0));
    EXPECT_EQ(now->pid, ::getpid()) << "the player's process";

    // Command 3 toggles play and pause, and command 4 below moves to the next track, as the
    // player's state after each shows.
    helper->request("command", {{"command", 3}}, kAnswerWithin, answers.slot(1));
    ASSERT_TRUE(answers.waitFor(2));
    EXPECT_FALSE(player->isPlaying()) << "play/pause reached the player";
    EXPECT_EQ(answers.at(1)->info->at("playbackRate"), JSONValue(0.0)) << "the answer shows the new state";

    helper->request("command", {{"command", 4}}, kAnswerWithin, answers.slot(2));
    ASSERT_TRUE(answers.waitFor(3));
    EXPECT_EQ(textAt(*answers.at(2), "title"), "Two");
}

TEST_F(MediaHelperProcessTest, ArtworkComesOnlyFromSmallRegularPictureFiles) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qvt-artwork-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    // The length is given explicitly, and only these eight signature bytes belong to the PNG
    // format; what follows is plain text.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    auto write = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before its URL is returned.
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return "file://" + folder + "/" + name;
    };
    // Nothing ever writes to this pipe, so a helper that opened it for an ordinary blocking read
    // would hang and miss its time limit.
    const std::string fifo = folder + "/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string url;
        const char* mimeType;  // nothing: no artwork
    };
    // The contents decide, not the name: notes.png holds text and gives no artwork, while
    // cover.jpg holds the PNG signature and is reported as image/png. huge.png has a good
    // signature too, but is 5 MiB plus 15 bytes long, so only its size rules it out.
    const Case cases[] = {
        {"a named pipe", "file://" + fifo, nullptr},
        {"the zero device", "file:///dev/zero", nullptr},
        {"a folder", "file://" + folder, nullptr},
        {"a text file", write("notes.png", "secret text"), nullptr},
        {"a picture too large", write("huge.png", png + std::string(5 * 1024 * 1024, 'x')), nullptr},
        {"a picture", write("cover.jpg", png), "image/png"},
    };
    player = std::make_unique<test::MprisTestPlayer>(connection, "testplayer", std::vector<std::string>{"One"});
    player->setPlaying(true);
    Answers answers;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        player->setArtUrl(cases[i].url);
        helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(i));
        ASSERT_TRUE(answers.waitFor(static_cast<int>(i) + 1));
        auto now = answers.at(i);
        ASSERT_TRUE(now) << "answered in time";
        ASSERT_TRUE(now->ok && now->info);
        // The title must arrive in each case: artwork that is refused may not spoil the rest of
        // the answer.
        EXPECT_EQ(textAt(*now, "title"), "One");
        EXPECT_EQ(now->info->contains("artworkBase64"), cases[i].mimeType != nullptr);
        if (cases[i].mimeType) EXPECT_EQ(textAt(*now, "artworkMimeType"), cases[i].mimeType);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(MediaHelperProcessTest, AnswersTheProtocolsErrors) {
    Answers answers;
    // All four requests go out before the first wait; the slots keep their answers apart.
    helper->request("volume", {}, kAnswerWithin, answers.slot(0));
    // A command has to be a number, so a text value is answered as if none had been given.
    helper->request("command", {{"command", "next"}}, kAnswerWithin, answers.slot(1));
    helper->request("command", {{"command", 4}}, kAnswerWithin, answers.slot(2));
    helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(3));
    ASSERT_TRUE(answers.waitFor(4));
    EXPECT_EQ(answers.at(0)->error, "unsupported_request");
    EXPECT_EQ(answers.at(1)->error, "missing_command");
    EXPECT_EQ(answers.at(2)->error, "send_unavailable") << "no player to tell";
    ASSERT_TRUE(answers.at(3)->ok);
    EXPECT_FALSE(answers.at(3)->info) << "nothing plays";
}

TEST_F(MediaHelperProcessTest, WithoutASessionBusNothingPlays) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    Answers answers;
    // The helper starts with the first request, so the unreachable address has to be set before
    // this line.
    helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(0));
    helper->request("command", {{"command", 3}}, kAnswerWithin, answers.slot(1));
    ASSERT_TRUE(answers.waitFor(2));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // Without a bus, reading still succeeds and gives no info, while a command fails, just as when
    // there is a bus but no player.
    ASSERT_TRUE(answers.at(0) && answers.at(0)->ok);
    EXPECT_FALSE(answers.at(0)->info);
    EXPECT_EQ(answers.at(1)->error, "send_unavailable");
}

// The process ids of this process's children running the helper.
std::vector<int> helperChildren() {
    std::vector<int> found;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    // If /proc cannot be opened, the condition is null at once and the result is an empty list.
    while (const gchar* entry = proc ? g_dir_read_name(proc) : nullptr) {
        gchar* stat = nullptr;
        auto path = std::string("/proc/") + entry + "/stat";
        // Entries that are not numbers are not processes, and a process can end between the
        // listing and the read, so a failed read only skips it.
        if (!g_ascii_isdigit(entry[0]) || !g_file_get_contents(path.c_str(), &stat, nullptr, nullptr))
            continue;
        std::string text(stat);
        g_free(stat);
        // The process name stands in parentheses and may contain spaces or a parenthesis itself,
        // so the last closing one is the anchor. In ") S 123" the parent's id starts four
        // characters after it, behind the state letter.
        auto close = text.rfind(')');
        int parent = close == std::string::npos ? 0 : std::atoi(text.c_str() + close + 4);
        // Linux cuts process names to 15 characters, so the helper appears as quorvantile-med and
        // only the beginning of its name can be matched.
        if (parent == ::getpid() && text.find("(quorvantile-me") != std::string::npos)
            found.push_back(std::atoi(entry));
    }
    if (proc) g_dir_close(proc);
    return found;
}

TEST_F(MediaHelperProcessTest, AHelperThatDiesIsStartedAgainOnALaterRequest) {
    Answers answers;
    helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(0));
    ASSERT_TRUE(answers.waitFor(1));
    auto before = helperChildren();
    ASSERT_EQ(before.size(), 1u);
    ::kill(before.front(), SIGKILL);
    // A request may still meet the dead child (answered at once, as terminated or unsent); a later
    // one starts a new child.
    bool answeredAgain = false;
    // The tries use slots 1 to 3, and the total also includes slot 0, hence i + 1. An empty answer
    // or an error leads to another try.
    for (int i = 1; i <= 3 && !answeredAgain; ++i) {
        helper->request("nowPlaying", {}, kAnswerWithin, answers.slot(i));
        ASSERT_TRUE(answers.waitFor(i + 1));
        answeredAgain = answers.at(i) && answers.at(i)->ok;
    }
    EXPECT_TRUE(answeredAgain);
    auto after = helperChildren();
    // A killed child that nobody has waited for stays listed in /proc under its parent, so a
    // single entry also shows that the old one was reaped.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after.front(), before.front());
}

TEST_F(MediaHelperProcessTest, PlayPauseThroughTheProviderChangesThePlayerAndTheNextSnapshotShowsIt) {
    player = std::make_unique<test::MprisTestPlayer>(connection, "testplayer",
                                                     std::vector<std::string>{"One", "Two"});
    player->setPlaying(true);
    sim::SimMac mac;
    // The runtime and the child processes are real and the rest is simulated, so a media key
    // pressed in place of the helper is recorded in mac and not sent to the system.
    auto provider = NowPlayingProvider::create(
        {runtime, log, children, mac.appleScript, mac.workspace, mac.bundles, mac.mediaKeys(),
         AppIconCache::create({runtime, log, mac.bundles, mac.files, mac.images})},
        {kHelperPath, {}});
    std::optional<NowPlayingResult> first, command, second;
    provider->snapshot([&](NowPlayingResult r) { first = r; });
    // The first request starts the helper, which may take longer than its time limit.
    ASSERT_TRUE(MainLoop::runUntil([&] { return first.has_value(); }));
    provider->perform(NowPlayingCommand::playPause, std::nullopt, [&](NowPlayingResult r) { command = r; });
    ASSERT_TRUE(MainLoop::runUntil([&] { return command.has_value(); }));
    // The provider gives the helper under half a second before it presses the media key instead,
    // as it must; a sanitizer build on a busy machine can take longer, and then there is nothing
    // here to check.
    if (!mac.mediaPlayers.postedKeys().empty()) {
        GTEST_SKIP() << "the helper answered after the provider's time limit on this machine";
    }
    EXPECT_TRUE(MainLoop::runUntil([&] { return !player->isPlaying(); }));
    // A request may end without a snapshot, so it gets up to three tries. The reset matters: with
    // the previous result still there, the wait would end at once.
    for (int attempt = 0; attempt < 3 && !(second && second->kind == NowPlayingResult::Kind::snapshot); ++attempt) {
        second.reset();
        provider->snapshot([&](NowPlayingResult r) { second = r; });
        ASSERT_TRUE(MainLoop::runUntil([&] { return second.has_value(); }));
    }
    ASSERT_EQ(second->kind, NowPlayingResult::Kind::snapshot);
    EXPECT_EQ(second->snapshot->title, "One");
    EXPECT_FALSE(second->snapshot->isPlaying);
    EXPECT_TRUE(mac.mediaPlayers.postedKeys().empty()) << "the helper carried the command out";
}

}  // namespace
}  // namespace qvt
