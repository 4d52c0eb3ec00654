// Realistic bridge texts for the benchmarks: the taskbar's window list (50 windows, each with a
// 32 x 32 PNG icon as base64, about 100 KB of JSON), a small request, and the small requests the
// web application sends most, as its bridge client writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/json/JSONValue.h"

namespace qvt::bench {

inline std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t chunk = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) chunk |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) chunk |= std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// The bytes of a compressed 32 x 32 icon look random; a PNG signature and deterministic noise stand in.
inline std::string iconPNG(std::uint32_t seed) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    std::uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < 1500) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes += static_cast<char>(state & 0xFF);
    }
    return bytes;
}

inline JSONValue::Object taskbarItemsPayload() {
    JSONValue::Array windows;
    for (int i = 0; i < 50; ++i) {
        const std::string app = "App " + std::to_string(i % 17);
        JSONValue::Object window;
        window["windowId"] = 4000 + i * 7;
        window["bundleId"] = "com.example.app" + std::to_string(i % 17);
        window["name"] = app;
        window["path"] = "/Applications/" + app + ".app";
        window["icon"] = base64(iconPNG(i % 17));
        window["title"] = "Document " + std::to_string(i) + " \u2014 Edited \u00e9t\u00e9 \"draft\"";
        window["isMinimized"] = i % 9 == 0;
        window["isActive"] = i == 3;
        window["displayId"] = 1 + i % 2;
        windows.push_back(std::move(window));
    }
    JSONValue::Object payload;
    payload["windows"] = std::move(windows);
    payload["activeBundleId"] = "com.example.app3";
    return payload;
}

inline std::string taskbarItemsText() {
    return *JSONValue(taskbarItemsPayload()).encode();
}

inline const char* smallRequestText() {
    return R"({"id":"42","type":"window.open","payload":{"window":"start","anchor":{"x":12,"y":4,"width":48,"height":40}}})";
}

// What the panels ask most while a person uses the shell: the taskbar's lists, a click on a window
// button, typing in search, a slider, a settings change, a flyout opening.
inline std::vector<std::string> typicalRequestTexts() {
    return {
        R"({"id":"17","type":"taskbar.items"})",
        R"({"id":"18","type":"tray.items","payload":{}})",
        R"({"id":"19","type":"window.taskbarClick","payload":{"windowId":4021}})",
        R"({"id":"20","type":"search.query","payload":{"query":"quart","category":"all","limit":8}})",
        R"({"id":"21","type":"quickSettings.setVolume","payload":{"value":42.5}})",
        R"({"id":"22","type":"settings.update","payload":{"path":"taskbar.alignment","value":"left"}})",
        R"({"id":"23","type":"window.open","payload":{"window":"calendar","anchor":{"x":1830,"y":1032,"width":90,"height":48}}})",
        R"({"id":"24","type":"notifications.markRead","payload":{"id":"6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"}})",
    };
}

}  // namespace qvt::bench
