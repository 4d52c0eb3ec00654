/*
 * Requests hop onto one serial queue, where the helper is asked and its answers are handled, so
 * the helper pointer, the log signatures and a running command need no lock. A snapshot passes
 * through ask, mapAnswer and finishSnapshot. A command keeps its state in a shared CommandRun that
 * moves from perform through afterCommandAnswer, postMediaKeyStep and appleScriptStep; each step
 * either ends the run through finish or hands it on. Callbacks hold the provider weakly, so once
 * it is gone the pending steps stop and their completions are dropped uncalled.
 */
#include "services/media/NowPlayingProvider.h"

#include <fmt/format.h>

#include "services/media/NowPlayingAppleScript.h"

namespace qvt {

namespace {

// Seconds, one value for each helper request. A command that needs all four of its requests waits
// at most 0.2 + 0.45 + 0.25 + 0.35 = 1.25 s for the helper.
constexpr double kSnapshotTimeout = 0.35;
constexpr double kBeforeTimeout = 0.2;
constexpr double kCommandTimeout = 0.45;
constexpr double kAfterTimeout = 0.25;
constexpr double kAfterKeyTimeout = 0.35;

// Trailing slashes go first, so "/Applications/Music.app/" gives "Music". A leading dot is not
// taken for an extension: ".tool" stays ".tool".
std::string lastPathComponentWithoutExtension(const std::string& path) {
    auto trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto name = trimmed.substr(trimmed.find_last_of('/') + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// True when the helper gave nothing or was terminated. Another error still counts as an answer, so
// the state is read again before a media key is tried.
bool isNoAnswer(const std::optional<MediaRemoteSwiftNowPlayingResponse>& answer) {
    return !answer || (!answer->ok && answer->error == "terminated");
}

}  // namespace

// State of one command, shared by the callbacks of its steps. The completion can be moved out only
// once, so a step that has finished the run must not pass it on.
struct NowPlayingProvider::CommandRun {
    NowPlayingCommand command;
    std::optional<NowPlayingSource> source;
    Completion completion;
    // Stays empty when the first read gives no snapshot; then there is nothing to compare with,
    // and decide accepts whatever state is read later.
    std::optional<NowPlayingSnapshot> before;
    std::optional<NowPlayingSnapshot> answer;  // set once a decision is made
};

// Only the exact text "1" disables automation; an unset variable, "0" or "true" leaves it enabled.
NowPlayingAutomation nowPlayingAutomationFor(const std::optional<std::string>& variable) {
    return variable == "1" ? NowPlayingAutomation::disabled : NowPlayingAutomation::enabled;
}

std::shared_ptr<NowPlayingProvider> NowPlayingProvider::create(Ports ports, MediaHelperProgram helperProgram,
                                                               NowPlayingAutomation automation) {
    // The constructor is private, out of reach of std::make_shared. The object must be owned by a
    // shared_ptr, because the steps depend on weak_from_this.
    return std::shared_ptr<NowPlayingProvider>(
        new NowPlayingProvider(std::move(ports), std::move(helperProgram), automation));
}

NowPlayingProvider::NowPlayingProvider(Ports ports, MediaHelperProgram helperProgram,
                                       NowPlayingAutomation automation)
    : ports_(std::move(ports)),
      logger_(ports_.log, "NowPlayingProvider"),
      helperProgram_(std::move(helperProgram)),
      automationEnabled_(automation == NowPlayingAutomation::enabled),
      queue_(ports_.runtime.makeSerialQueue(kQueueLabel, QualityOfService::userInitiated)) {}

// Call on queue_, since the helper is created here without a lock. `next` is also run on queue_,
// whichever thread the helper answers on.
void NowPlayingProvider::ask(const char* type, JSONValue::Object fields, double timeout,
                             MoveOnlyFunction<void(Answer)> next) {
    if (!helper_)
        helper_ = MediaRemoteSwiftHelper::create(ports_.runtime, ports_.children, ports_.log, helperProgram_);
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    helper_->request(type, std::move(fields), timeout, [weak, next = std::move(next)](Answer answer) mutable {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([weak, next = std::move(next), answer = std::move(answer)]() mutable {
            // This check does not keep the provider alive while `next` runs, so each `next` locks
            // its own weak pointer again.
            if (weak.lock()) next(std::move(answer));
        });
    });
}

// Moves the completion to the main queue, so it runs after the current step and never inside it.
void NowPlayingProvider::finish(Completion completion, NowPlayingResult result) {
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    ports_.runtime.mainQueue().async(
        [weak, completion = std::move(completion), result = std::move(result)]() mutable {
            if (weak.lock()) completion(std::move(result));
        });
}

// Gives nothing for a missing, failed or empty answer. Otherwise the mapping may still yield no
// snapshot, and its reason is logged.
std::optional<NowPlayingSnapshot> NowPlayingProvider::mapAnswer(const Answer& answer) {
    if (!answer || !answer->ok || !answer->info) return std::nullopt;
    // The mapping gets the time counted from 2001 instead of 1970.
    double now = ports_.runtime.wallClockNow() - kSecondsFrom1970To2001;
    auto mapped = snapshotFromMediaRemoteInfo(
        *answer->info, answer->pid, now,
        [this](const auto& bundleId, auto pid) { return appInfoForProcess(bundleId, pid); });
    // Failures and debug lines keep separate signatures, so one kind does not make the other look
    // new.
    if (mapped.failure) logOnce(*mapped.failure, lastMediaRemoteFailureSignature_, LogLevel::info);
    if (mapped.debug) logOnce(*mapped.debug, lastMediaRemoteLogSignature_, LogLevel::debug);
    return mapped.snapshot;
}

void NowPlayingProvider::snapshot(Completion completion) {
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    queue_->async([weak, completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->ask("nowPlaying", {}, kSnapshotTimeout,
                  [weak, completion = std::move(completion)](Answer answer) mutable {
                      if (auto self = weak.lock()) self->finishSnapshot(answer, std::move(completion));
                  });
    });
}

// Falls back from the helper to the players. The first result that is not empty ends the search, a
// denial or failure included: if Spotify is running and denies access, Music is not asked. A
// player that is running but has nothing to report lets the loop go on.
void NowPlayingProvider::finishSnapshot(const Answer& answer, Completion completion) {
    if (auto mapped = mapAnswer(answer))
        return finish(std::move(completion), NowPlayingResult::ofSnapshot(std::move(*mapped)));
    if (automationEnabled_) {
        for (auto source : {NowPlayingSource::spotify, NowPlayingSource::music}) {
            // Both sources in the list have an identifier, so the dereference holds; adding
            // `system` here would break it. The check comes before the script because addressing
            // an application by AppleScript can launch it.
            if (!isRunning(*bundleIdentifier(source))) continue;
            auto result = appleScriptSnapshot(source);
            if (result.kind != NowPlayingResult::Kind::empty)
                return finish(std::move(completion), std::move(result));
        }
    }
    // The helper named a process but no snapshot came of it. The process id is part of the
    // signature, so a different process is logged anew.
    if (answer && answer->pid && *answer->pid >= 1) {
        auto id = std::to_string(*answer->pid);
        logOnce({"permission:mediaremote:" + id, "MediaRemote available but no snapshot (pid=" + id + ")"},
                lastMediaRemoteFailureSignature_, LogLevel::info);
    }
    finish(std::move(completion), NowPlayingResult::nothing());
}

void NowPlayingProvider::perform(NowPlayingCommand command, std::optional<NowPlayingSource> source,
                                 Completion completion) {
    // Shared because the completion is move-only, yet several successive callbacks need to reach
    // it.
    auto run = std::make_shared<CommandRun>(CommandRun{command, source, std::move(completion), {}, {}});
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    queue_->async([weak, run] {
        auto self = weak.lock();
        if (!self) return;
        self->ask("nowPlaying", {}, kBeforeTimeout, [weak, run](Answer answer) {
            auto self = weak.lock();
            if (!self) return;
            // The state has to be read before the command is sent, or decide would have no earlier
            // state to compare with.
            run->before = self->mapAnswer(answer);
            JSONValue::Object fields{{"command", mediaRemoteNumber(run->command)}};
            self->ask("command", std::move(fields), kCommandTimeout, [weak, run](Answer answer) {
                if (auto self = weak.lock()) self->afterCommandAnswer(run, std::move(answer));
            });
        });
    });
}

// Without an answer the media key is tried at once. An answer that carries a snapshot is judged as
// it is; one without a snapshot costs one more read before the judgement.
void NowPlayingProvider::afterCommandAnswer(std::shared_ptr<CommandRun> run, Answer answer) {
    if (isNoAnswer(answer)) return postMediaKeyStep(std::move(run));
    if (auto after = mapAnswer(answer)) {
        if (decide(*run, after)) return;
        return postMediaKeyStep(std::move(run));
    }
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    ask("nowPlaying", {}, kAfterTimeout, [weak, run](Answer answer) {
        auto self = weak.lock();
        if (!self) return;
        if (!self->decide(*run, self->mapAnswer(answer))) self->postMediaKeyStep(run);
    });
}

// True means the run is finished and its completion used up, so the caller must stop. False leaves
// the run untouched for the next step.
bool NowPlayingProvider::decide(CommandRun& run, const std::optional<NowPlayingSnapshot>& after) {
    if (!after) return false;
    // With an earlier state, the new one must show the command's effect; without it, any snapshot
    // is accepted.
    if (run.before && !commandTookEffect(run.command, *run.before, *after)) return false;
    finish(std::move(run.completion), NowPlayingResult::ofSnapshot(*after));
    return true;
}

// Next and previous are withheld when the earlier state says the player does not support them;
// that run goes straight to AppleScript. With no earlier state the key is tried anyway.
void NowPlayingProvider::postMediaKeyStep(std::shared_ptr<CommandRun> run) {
    std::optional<MediaKey> key;
    switch (run->command) {
        case NowPlayingCommand::playPause: key = MediaKey::playPause; break;
        case NowPlayingCommand::next:
            if (!run->before || run->before->supportsNext) key = MediaKey::next;
            break;
        case NowPlayingCommand::previous:
            if (!run->before || run->before->supportsPrevious) key = MediaKey::previous;
            break;
    }
    // A key that could not be posted is handled like no key, which saves a pointless wait for a
    // change.
    if (!key || !ports_.mediaKeys.postMediaKey(*key)) return appleScriptStep(*run);
    std::weak_ptr<NowPlayingProvider> weak = weak_from_this();
    ask("nowPlaying", {}, kAfterKeyTimeout, [weak, run](Answer answer) {
        auto self = weak.lock();
        if (!self) return;
        if (!self->decide(*run, self->mapAnswer(answer))) self->appleScriptStep(*run);
    });
}

// Last step, so every path finishes the run. Only a failure moves on to the next player; a denial
// or an empty result is final. For example, a named player that is not running gives an empty
// result, and no other player is told.
void NowPlayingProvider::appleScriptStep(CommandRun& run) {
    if (!automationEnabled_) return finish(std::move(run.completion), NowPlayingResult::nothing());
    if (run.source) {
        auto result = appleScriptCommand(run.command, *run.source);
        if (result.kind != NowPlayingResult::Kind::failed)
            return finish(std::move(run.completion), std::move(result));
    }
    if (isRunning(kSpotifyBundleIdentifier)) {
        auto result = appleScriptCommand(run.command, NowPlayingSource::spotify);
        if (result.kind != NowPlayingResult::Kind::failed)
            return finish(std::move(run.completion), std::move(result));
    }
    // Nothing comes after Music, so even its failure is reported.
    if (isRunning(kMusicBundleIdentifier))
        return finish(std::move(run.completion), appleScriptCommand(run.command, NowPlayingSource::music));
    finish(std::move(run.completion), NowPlayingResult::nothing());
}

// Runs the script on the calling queue and waits for it. A blank answer means nothing is playing,
// and `system` has no player to ask.
NowPlayingResult NowPlayingProvider::appleScriptSnapshot(NowPlayingSource source) {
    if (source == NowPlayingSource::system) return NowPlayingResult::nothing();
    auto run = runAppleScript(ports_.appleScript, logger_, appleScriptSource(source));
    if (run.kind == AppleScriptRunResult::Kind::permissionDenied) return NowPlayingResult::denied();
    if (run.kind == AppleScriptRunResult::Kind::failure) return NowPlayingResult::failure(run.text);
    auto answer = trimWhitespace(run.text);
    if (answer.empty()) return NowPlayingResult::nothing();
    return parseAppleScriptPayload(source, answer, appInfoForSource(source));
}

NowPlayingResult NowPlayingProvider::appleScriptCommand(NowPlayingCommand command, NowPlayingSource source) {
    auto identifier = bundleIdentifier(source);
    if (!identifier || !isRunning(*identifier)) return NowPlayingResult::nothing();
    auto run = runAppleScript(ports_.appleScript, logger_, appleScriptCommandSource(command, source));
    if (run.kind == AppleScriptRunResult::Kind::permissionDenied) return NowPlayingResult::denied();
    if (run.kind == AppleScriptRunResult::Kind::failure) return NowPlayingResult::failure(run.text);
    // The command's own output is not used; the result is the state read back from the same
    // player.
    return appleScriptSnapshot(source);
}

bool NowPlayingProvider::isRunning(std::string_view bundleIdentifier) const {
    for (const auto& app : ports_.workspace.runningApplications())
        if (app.bundleIdentifier == bundleIdentifier) return true;
    return false;
}

// A running process supplies the path and name, but an identifier passed in wins over the
// process's own. Without a matching process the path is looked up by identifier and the name stays
// empty for appInfoForPath to fill.
std::optional<NowPlayingAppInfo> NowPlayingProvider::appInfoForProcess(
    const std::optional<std::string>& bundleIdentifier, std::optional<std::int32_t> processId) const {
    auto identifier = bundleIdentifier;
    std::optional<std::string> path;
    std::string runningName;
    if (processId) {
        for (const auto& app : ports_.workspace.runningApplications()) {
            if (app.processIdentifier != *processId) continue;
            if (!identifier) identifier = app.bundleIdentifier;
            path = app.bundlePath;
            runningName = app.localizedName;
            break;
        }
    }
    if (!identifier) return std::nullopt;
    if (!path) path = ports_.workspace.pathForApplication(*identifier);
    if (!path) return std::nullopt;
    return appInfoForPath(*identifier, *path, runningName);
}

std::optional<NowPlayingAppInfo> NowPlayingProvider::appInfoForPath(const std::string& bundleIdentifier,
                                                                    const std::string& path,
                                                                    const std::string& runningName) const {
    NowPlayingAppInfo info{bundleIdentifier, runningName, path, {}};
    info.iconBase64 = ports_.iconCache ? ports_.iconCache->iconBase64(path) : std::string();
    if (info.iconBase64.empty() && ports_.iconCache)
        info.iconBase64 = ports_.iconCache->genericAppIconBase64();
    // An icon is required: when neither the application's own nor the generic one is available,
    // there is no info at all, even if the name is known.
    if (info.iconBase64.empty()) return std::nullopt;
    if (info.name.empty()) {
        auto bundle = ports_.bundles.bundleAt(path);
        std::optional<std::string> name;
        // Used only when no running name was given: display name, then bundle name, then the file
        // name, as in "Notes" for "/Applications/Notes.app".
        if (bundle) name = bundle->infoString("CFBundleDisplayName");
        if (bundle && !name) name = bundle->infoString("CFBundleName");
        info.name = name.value_or(lastPathComponentWithoutExtension(path));
    }
    return info;
}

std::optional<NowPlayingAppInfo> NowPlayingProvider::appInfoForSource(NowPlayingSource source) const {
    auto identifier = bundleIdentifier(source);
    if (!identifier) return std::nullopt;
    auto path = ports_.workspace.pathForApplication(std::string(*identifier));
    if (!path) return std::nullopt;
    // The empty running name makes appInfoForPath take the name from the bundle.
    return appInfoForPath(std::string(*identifier), *path, {});
}

// Remembers just the latest signature: A, A, B, A logs A, B and A again.
void NowPlayingProvider::logOnce(const NowPlayingLogLine& line, std::optional<std::string>& lastSignature,
                                 LogLevel level) {
    if (lastSignature == line.signature) return;
    lastSignature = line.signature;
    if (level == LogLevel::debug)
        logger_.debug(line.message);
    else
        logger_.info(line.message);
}

}  // namespace qvt
