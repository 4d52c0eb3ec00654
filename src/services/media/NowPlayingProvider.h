// NowPlayingProvider: what media is playing, and the transport commands play/pause, next and
// previous.
//
//   auto nowPlaying = NowPlayingProvider::create(ports, {helperPath, {}});
//   nowPlaying->snapshot([](NowPlayingResult result) { ... });            // on the main queue
//   nowPlaying->perform(NowPlayingCommand::next, std::nullopt, [](NowPlayingResult after) { ... });
//
// The system-wide state comes from the media helper process first. When it has nothing, Spotify
// and then Music are asked through AppleScript (unless the provider is made with automation
// disabled). A command goes to the helper; when the helper does not answer or the state shows no effect,
// the media key is posted, and after that the players are told through AppleScript. The helper's
// waits (at most 0.35 s for a snapshot, 0.2 + 0.45 + 0.25 + 0.35 s for a command) and the
// AppleScript runs happen on the provider's own queue ("com.quorvantile.macos.nowPlaying"), never
// on the main queue; each call completes exactly once, on the main queue.
// Thread affinity: call from the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/icons/AppIconCache.h"
#include "platform/Bundle.h"
#include "platform/ChildProcesses.h"
#include "platform/Log.h"
#include "platform/MediaKeys.h"
#include "platform/MoveOnlyFunction.h"
#include "platform/Process.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"
#include "services/media/MediaRemoteSwiftHelper.h"
#include "services/media/NowPlayingMapping.h"
#include "services/media/NowPlayingTypes.h"

namespace qvt {

// Whether the players may be asked through AppleScript when the media helper has nothing.
enum class NowPlayingAutomation { enabled, disabled };

// The environment variable that disables it when it is "1"; the shell reads it once at start.
inline constexpr std::string_view kNowPlayingAutomationVariable = "QVT_DISABLE_NOW_PLAYING_AUTOMATION";
NowPlayingAutomation nowPlayingAutomationFor(const std::optional<std::string>& variable);

class NowPlayingProvider : public std::enable_shared_from_this<NowPlayingProvider> {
public:
    struct Ports {
        Runtime& runtime;
        LogSink& log;
        ChildProcesses& children;
        AppleScriptRunner& appleScript;
        Workspace& workspace;
        Bundles& bundles;
        MediaKeys& mediaKeys;
        std::shared_ptr<AppIconCache> iconCache;
    };
    using Completion = MoveOnlyFunction<void(NowPlayingResult)>;

    static constexpr const char* kQueueLabel = "com.quorvantile.macos.nowPlaying";

    static std::shared_ptr<NowPlayingProvider> create(Ports ports, MediaHelperProgram helperProgram,
                                                      NowPlayingAutomation automation = NowPlayingAutomation::enabled);

    // What is playing now.
    void snapshot(Completion completion);
    // Carries out the command (for the given player when there is one) and answers the state after it.
    void perform(NowPlayingCommand command, std::optional<NowPlayingSource> source, Completion completion);
    // The player application of Spotify or Music; none for system or a player that is not installed.
    std::optional<NowPlayingAppInfo> appInfoForSource(NowPlayingSource source) const;

    // False exactly when the provider was made with automation disabled.
    bool automationEnabled() const { return automationEnabled_; }

private:
    struct CommandRun;
    using Answer = std::optional<MediaRemoteSwiftNowPlayingResponse>;

    NowPlayingProvider(Ports ports, MediaHelperProgram helperProgram, NowPlayingAutomation automation);

    void ask(const char* type, JSONValue::Object fields, double timeout, MoveOnlyFunction<void(Answer)> next);
    void finish(Completion completion, NowPlayingResult result);
    std::optional<NowPlayingSnapshot> mapAnswer(const Answer& answer);
    std::optional<NowPlayingAppInfo> appInfoForProcess(const std::optional<std::string>& bundleIdentifier,
                                                       std::optional<std::int32_t> processId) const;
    std::optional<NowPlayingAppInfo> appInfoForPath(const std::string& bundleIdentifier,
                                                    const std::string& path,
                                                    const std::string& runningName) const;
    bool isRunning(std::string_view bundleIdentifier) const;

    void finishSnapshot(const Answer& answer, Completion completion);
    void afterCommandAnswer(std::shared_ptr<CommandRun> run, Answer answer);
    bool decide(CommandRun& run, const std::optional<NowPlayingSnapshot>& after);
    void postMediaKeyStep(std::shared_ptr<CommandRun> run);
    void appleScriptStep(CommandRun& run);

    NowPlayingResult appleScriptSnapshot(NowPlayingSource source);
    NowPlayingResult appleScriptCommand(NowPlayingCommand command, NowPlayingSource source);
    void logOnce(const NowPlayingLogLine& line, std::optional<std::string>& lastSignature, LogLevel level);

    Ports ports_;
    Logger logger_;
    MediaHelperProgram helperProgram_;
    bool automationEnabled_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<MediaRemoteSwiftHelper> helper_;  // made on first use, on queue_
    // Touched on queue_ only.
    std::optional<std::string> lastMediaRemoteLogSignature_;
    std::optional<std::string> lastMediaRemoteFailureSignature_;
};

}  // namespace qvt
