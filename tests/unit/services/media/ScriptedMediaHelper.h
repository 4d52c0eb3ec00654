// ScriptedMediaHelper: a media helper program for the simulated Mac whose answers a test chooses.
//
//   ScriptedMediaHelper helper;
//   helper.info = JSONValue::Object{{"title", "Song"}, {"playbackRate", 1}};
//   helper.install(mac);
//   ... provider asks; mac.runtime.advance(0.1);
//   EXPECT_EQ(helper.requests.size(), 1u);
//
// It reads the lines written to it, records each request, and answers "nowPlaying" with `info` and
// `pid`, and "command" by calling `onCommand` first (which may change `info`), after `delay`
// seconds; while `isSilent` it answers nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"
#include "platform/sim/SimMac.h"

namespace qvt::test {

struct ScriptedMediaHelper {
    static constexpr const char* kPath =
        "/Applications/Quorvantile.app/Contents/MacOS/quorvantile-media-helper";

    std::string path = kPath;
    std::optional<JSONValue::Object> info;
    std::function<JSONValue::Object()> readInfo;  // when set, answers this instead of `info`
    std::optional<int> pid;
    double delay = 0;
    bool isSilent = false;
    std::function<void(int command)> onCommand;
    std::vector<JSONValue::Object> requests;

    void install(sim::SimMac& mac) {
        mac.children.installProgram(path, [this](sim::SimChild& child, std::string_view input) {
            while (!input.empty()) {
                auto end = input.find('\n');
                handle(child, input.substr(0, end));
                if (end == std::string_view::npos) break;
                input.remove_prefix(end + 1);
            }
        });
    }

    std::vector<std::string> requestTypes() const {
        std::vector<std::string> types;
        for (const auto& request : requests) types.push_back(*request.at("type").asString());
        return types;
    }

private:
    void handle(sim::SimChild& child, std::string_view line) {
        auto request = JSONValue::decodeObject(line);
        if (!request) return;
        requests.push_back(*request);
        if (isSilent) return;
        const auto& id = *request->at("id").asString();
        if (*request->at("type").asString() == "command" && onCommand)
            onCommand(static_cast<int>(*request->at("command").asNumber()));
        JSONValue::Object answer{{"id", id}, {"ok", true}};
        answer["info"] = readInfo ? JSONValue(readInfo()) : info ? JSONValue(*info) : JSONValue(nullptr);
        answer["pid"] = pid ? JSONValue(*pid) : JSONValue(nullptr);
        child.output(*JSONValue::encode(answer) + "\n", delay);
    }
};

}  // namespace qvt::test
