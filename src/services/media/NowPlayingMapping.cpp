/*
 * Turns loosely typed now-playing data into snapshots and compares snapshots around a command. The
 * dictionary path looks each value up under several keys, drops numbers that are not finite and
 * moves the position forward to the present; the AppleScript path splits a text into fields by
 * position. Both derive the next and previous flags from a positive duration, though the
 * dictionary may override them. The functions share no state, and the current time and the
 * application lookup are passed in.
 */
#include "services/media/NowPlayingMapping.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace qvt {

namespace {

// Rates up to and including this count as paused, negative ones too. The playing flag and the
// extrapolation both use it, so a snapshot shown as paused keeps its reported position.
constexpr double kPlayingRate = 0.01;
constexpr char kUnitSeparator = 31;

// The pointer leads into info and is valid only while that object lives unchanged. A key holding
// null counts as present.
const JSONValue* firstPresent(const JSONValue::Object& info, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto it = info.find(key); it != info.end()) return &it->second;
    return nullptr;
}

// Keys are tried in order of preference, and an empty or non-text value does not end the search:
// with "title" empty and "Title" set to "Song", the result is "Song".
std::optional<std::string> firstText(const JSONValue::Object& info, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = info.find(key);
        if (it == info.end()) continue;
        if (auto* text = it->second.asString(); text && !text->empty()) return *text;
    }
    return std::nullopt;
}

// A value that is not a number is passed over, but a non-finite number is returned and hides the
// later keys; callers filter with finite() afterwards.
std::optional<double> firstNumber(const JSONValue::Object& info, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        auto it = info.find(key);
        if (it == info.end()) continue;
        if (auto number = readDouble(it->second)) return number;
    }
    return std::nullopt;
}

std::optional<double> finite(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold in UTF-8 text.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The whole text has to be a number: "12.5" gives 12.5, while "12.5s", " 12.5" and the empty text
// give nothing. std::from_chars also accepts "inf" and "nan", so a result need not be finite.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string orNil(const std::optional<std::string>& text) {
    return text ? *text : "nil";
}

std::string orNil(std::optional<double> number) {
    return number ? fmt::format("{}", *number) : "nil";
}

// Empty parts are kept, so n separators always give n + 1 parts and field positions stay fixed; an
// empty text gives one empty part. The parts are views into text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// The reported position was true at the timestamp, so the time since then is added at the playback
// rate: elapsed 30, timestamp 100, rate 1.5 and now 110 give 30 + 1.5 * 10 = 45. A timestamp ahead
// of now can push the sum below zero, which becomes 0. The duration is not known here, so the
// result is not capped by it.
std::optional<double> extrapolatedPosition(std::optional<double> elapsed, std::optional<double> timestamp,
                                           double rate, double nowSince2001) {
    if (!elapsed) return std::nullopt;
    double position = *elapsed;
    if (timestamp && rate > kPlayingRate) {
        position = *elapsed + rate * (nowSince2001 - *timestamp);
        if (position < 0) position = 0;
    }
    return std::isfinite(position) ? std::optional(position) : std::nullopt;
}

std::string summaryValue(const JSONValue& value) {
    if (auto* text = value.asString()) return *text;
    if (auto flag = value.asBool()) return *flag ? "1" : "0";
    if (auto number = value.asNumber()) {
        // Whole numbers print without decimals, 3.0 as "3" and 0.5 as "0.500". The bound keeps the
        // cast well inside the range of long long.
        if (std::isfinite(*number) && std::trunc(*number) == *number && std::fabs(*number) < 1e15)
            return fmt::format("{}", static_cast<long long>(*number));
        return fmt::format("{:.3f}", *number);
    }
    if (value.asObject()) return "Dictionary";
    if (value.asArray()) return "Array";
    return "NSNull";
}

}  // namespace

// Returns a view into the caller's text, which has to stay alive as long as the result is used.
std::string_view trimWhitespace(std::string_view text) {
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<double> readDouble(const JSONValue& value) {
    return value.asNumber();
}

// A null, a container or an unknown word gives nothing rather than false, so that the caller's own
// default can apply.
std::optional<bool> readBool(const JSONValue& value) {
    if (auto flag = value.asBool()) return flag;
    if (auto number = value.asNumber()) return *number != 0;
    if (auto* text = value.asString()) {
        auto word = lowered(trimWhitespace(*text));
        if (word == "true" || word == "1" || word == "yes") return true;
        if (word == "false" || word == "0" || word == "no") return false;
    }
    return std::nullopt;
}

std::string infoSummary(const JSONValue::Object& info) {
    std::vector<std::string> entries;
    for (const auto& [key, value] : info) entries.push_back(key + "=" + summaryValue(value));
    // Sorting the finished entries makes the text independent of the order in which the object is
    // walked.
    std::sort(entries.begin(), entries.end());
    return fmt::format("{}", fmt::join(entries, ", "));
}

// Sets either failure alone or snapshot together with debug. Only a missing title rejects a
// dictionary that has entries; other fields may be absent.
NowPlayingInfoMapping snapshotFromMediaRemoteInfo(const JSONValue::Object& info,
                                                  std::optional<std::int32_t> processId, double nowSince2001,
                                                  const NowPlayingAppLookup& lookUpApp) {
    NowPlayingInfoMapping mapped;
    if (info.empty()) {
        mapped.failure = NowPlayingLogLine{"info:empty", "MediaRemote info is empty"};
        return mapped;
    }
    auto title = firstText(info, {"kMRMediaRemoteNowPlayingInfoTitle", "title", "Title"});
    if (!title) {
        // The signature is constant while the message varies, so all dictionaries without a title
        // share one signature.
        mapped.failure =
            NowPlayingLogLine{"missing:title", "MediaRemote missing title. summary=" + infoSummary(info)};
        return mapped;
    }
    NowPlayingSnapshot snapshot;
    snapshot.title = *title;
    snapshot.artist = firstText(info, {"kMRMediaRemoteNowPlayingInfoArtist", "artist", "Artist"});
    snapshot.album = firstText(info, {"kMRMediaRemoteNowPlayingInfoAlbum", "album", "Album"});
    auto duration = firstNumber(info, {"kMRMediaRemoteNowPlayingInfoDuration", "duration", "Duration"});
    auto elapsed =
        firstNumber(info, {"kMRMediaRemoteNowPlayingInfoElapsedTime", "elapsedTime", "ElapsedTime"});
    // The raw rate, duration and elapsed time are kept beside their filtered forms because the
    // debug message reports what actually arrived.
    auto rawRate =
        firstNumber(info, {"kMRMediaRemoteNowPlayingInfoPlaybackRate", "playbackRate", "PlaybackRate"});
    auto timestamp =
        finite(firstNumber(info, {"kMRMediaRemoteNowPlayingInfoTimestamp", "timestamp", "Timestamp"}));
    auto bundleId = firstText(info, {"kMRMediaRemoteNowPlayingApplicationBundleIdentifier",
                                     "kMRMediaRemoteNowPlayingInfoBundleIdentifier", "bundleId"});
    snapshot.durationSeconds = finite(duration);
    // A missing or non-finite rate becomes 0, which means paused and leaves the position as
    // reported.
    double rate = finite(rawRate).value_or(0);
    snapshot.isPlaying = rate > kPlayingRate;
    snapshot.positionSeconds = extrapolatedPosition(finite(elapsed), timestamp, rate, nowSince2001);
    // The lookup may be an empty function; calling one would throw.
    snapshot.appInfo = lookUpApp ? lookUpApp(bundleId, processId) : std::nullopt;
    // The identifier of the application found wins over the one in info, which may be absent.
    snapshot.source = nowPlayingSourceForBundleIdentifier(
        snapshot.appInfo ? std::optional(snapshot.appInfo->bundleId) : bundleId);
    bool hasLength = snapshot.durationSeconds && *snapshot.durationSeconds > 0;
    auto* next = firstPresent(info, {"supportsNext"});
    auto* previous = firstPresent(info, {"supportsPrevious"});
    // A readable answer in info wins, even a false one; otherwise a known length decides. A
    // duration of 200 without "supportsNext" gives true, and with "supportsNext" set to "no" gives
    // false.
    snapshot.supportsNext = (next ? readBool(*next) : std::nullopt).value_or(hasLength);
    snapshot.supportsPrevious = (previous ? readBool(*previous) : std::nullopt).value_or(hasLength);
    snapshot.artworkBase64 = firstText(info, {"artworkBase64", "artwork"});
    snapshot.artworkMimeType = firstText(info, {"artworkMimeType", "artworkType"});

    // The signature leaves out position, duration and rate, so mere progress within a track does
    // not change it, but a new track, playing state or bundle identifier does.
    mapped.debug = NowPlayingLogLine{
        fmt::format("{}|{}|{}|{}|{}", *title, snapshot.artist.value_or(""), snapshot.album.value_or(""),
                    snapshot.isPlaying ? "true" : "false", bundleId.value_or("")),
        fmt::format("MediaRemote snapshot title={} artist={} album={} rate={} duration={} elapsed={} pid={} "
                    "bundleId={}",
                    *title, orNil(snapshot.artist), orNil(snapshot.album), orNil(rawRate), orNil(duration),
                    orNil(elapsed), processId ? std::to_string(*processId) : "nil", orNil(bundleId))};
    mapped.snapshot = std::move(snapshot);
    return mapped;
}

NowPlayingResult parseAppleScriptPayload(NowPlayingSource source, std::string_view answer,
                                         std::optional<NowPlayingAppInfo> appInfo) {
    // Parts beyond the sixth are ignored.
    auto parts = splitAt(answer, kUnitSeparator);
    if (parts.size() < 6) return NowPlayingResult::failure("Malformed now playing payload");
    NowPlayingSnapshot snapshot;
    snapshot.source = source;
    snapshot.title = std::string(parts[0]);
    if (!parts[1].empty()) snapshot.artist = std::string(parts[1]);
    if (!parts[2].empty()) snapshot.album = std::string(parts[2]);
    // Text that is not a number leaves the duration absent and both flags below false. For Spotify
    // 215000 becomes 215, while exactly 1000 stays as it is; Music's value is never divided.
    auto duration = parseNumber(parts[3]);
    // Spotify answers milliseconds; a value that small could only be seconds.
    if (duration && source == NowPlayingSource::spotify && *duration > 1000) *duration /= 1000;
    snapshot.durationSeconds = duration;
    snapshot.positionSeconds = parseNumber(parts[4]);
    snapshot.isPlaying = lowered(parts[5]).find("playing") != std::string::npos;
    bool hasLength = duration && std::isfinite(*duration) && *duration > 0;
    snapshot.supportsNext = hasLength;
    snapshot.supportsPrevious = hasLength;
    snapshot.appInfo = std::move(appInfo);
    return NowPlayingResult::ofSnapshot(std::move(snapshot));
}

// An unknown position on either side counts as no effect when the track is the same. Going from 40
// to 1 passes, since 40 > 3; going from 2.5 to 1 does not, since 2.5 < 3, which leaves room for
// small jitter in the reported positions.
bool commandTookEffect(NowPlayingCommand command, const NowPlayingSnapshot& before,
                       const NowPlayingSnapshot& after) {
    if (command == NowPlayingCommand::playPause) return before.isPlaying != after.isPlaying;
    if (before.title != after.title || before.artist != after.artist || before.album != after.album)
        return true;
    if (!before.positionSeconds || !after.positionSeconds) return false;
    return *before.positionSeconds > *after.positionSeconds + 2.0;
}

}  // namespace qvt
