// The options of the settings document, each a closed set of cases whose raw value is the string
// used in the stored JSON, in the settings JSON of the bridge and in updates by dotted path.
//
//   auto theme = parseEnum<TaskbarTheme>("islandDock");   // TaskbarTheme::islandDock
//   parseEnum<TaskbarTheme>("Win11");                      // nothing: raw values are case-sensitive
//   std::string_view raw = rawValue(TaskbarSize::large);   // "large"
//   for (auto gesture : allCases<TrackpadMiddleClickGesture>()) ...
//
// Parsing matches the raw value exactly (no trimming, no case folding). Plain values; no thread
// affinity.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace qvt {

enum class TaskbarAlignment { center, left };
enum class TaskbarSize { small, medium, large };
enum class TaskbarTheme { win11, islandDock, macosDock, retro, productivityDock };
enum class TaskbarWindowScope { perDisplay, allDisplays };
enum class TaskbarCombineMode { never, overflow, automatic, always };
enum class CalendarTimeFormat { system, h12, h24 };
enum class TrackpadMiddleClickGesture {
    twoFingerTap,
    threeFingerTap,
    fourFingerTap,
    fiveFingerTap,
    twoFingerPress,
    threeFingerPress,
    fourFingerPress,
    fiveFingerPress,
};

// The cases of each enumeration with their raw values, in declaration order.
template <typename E>
struct EnumCases;

template <>
struct EnumCases<TaskbarAlignment> {
    static constexpr std::array<std::pair<TaskbarAlignment, std::string_view>, 2> table{{
        {TaskbarAlignment::center, "center"},
        {TaskbarAlignment::left, "left"},
    }};
};

template <>
struct EnumCases<TaskbarSize> {
    static constexpr std::array<std::pair<TaskbarSize, std::string_view>, 3> table{{
        {TaskbarSize::small, "small"},
        {TaskbarSize::medium, "medium"},
        {TaskbarSize::large, "large"},
    }};
};

template <>
struct EnumCases<TaskbarTheme> {
    static constexpr std::array<std::pair<TaskbarTheme, std::string_view>, 5> table{{
        {TaskbarTheme::win11, "win11"},
        {TaskbarTheme::islandDock, "islandDock"},
        {TaskbarTheme::macosDock, "macosDock"},
        {TaskbarTheme::retro, "retro"},
        {TaskbarTheme::productivityDock, "productivityDock"},
    }};
};

template <>
struct EnumCases<TaskbarWindowScope> {
    static constexpr std::array<std::pair<TaskbarWindowScope, std::string_view>, 2> table{{
        {TaskbarWindowScope::perDisplay, "perDisplay"},
        {TaskbarWindowScope::allDisplays, "allDisplays"},
    }};
};

// `auto` is a C++ keyword, so its case is spelled `automatic`; the raw value stays "auto".
template <>
struct EnumCases<TaskbarCombineMode> {
    static constexpr std::array<std::pair<TaskbarCombineMode, std::string_view>, 4> table{{
        {TaskbarCombineMode::never, "never"},
        {TaskbarCombineMode::overflow, "overflow"},
        {TaskbarCombineMode::automatic, "auto"},
        {TaskbarCombineMode::always, "always"},
    }};
};

template <>
struct EnumCases<CalendarTimeFormat> {
    static constexpr std::array<std::pair<CalendarTimeFormat, std::string_view>, 3> table{{
        {CalendarTimeFormat::system, "system"},
        {CalendarTimeFormat::h12, "h12"},
        {CalendarTimeFormat::h24, "h24"},
    }};
};

template <>
struct EnumCases<TrackpadMiddleClickGesture> {
    static constexpr std::array<std::pair<TrackpadMiddleClickGesture, std::string_view>, 8> table{{
        {TrackpadMiddleClickGesture::twoFingerTap, "twoFingerTap"},
        {TrackpadMiddleClickGesture::threeFingerTap, "threeFingerTap"},
        {TrackpadMiddleClickGesture::fourFingerTap, "fourFingerTap"},
        {TrackpadMiddleClickGesture::fiveFingerTap, "fiveFingerTap"},
        {TrackpadMiddleClickGesture::twoFingerPress, "twoFingerPress"},
        {TrackpadMiddleClickGesture::threeFingerPress, "threeFingerPress"},
        {TrackpadMiddleClickGesture::fourFingerPress, "fourFingerPress"},
        {TrackpadMiddleClickGesture::fiveFingerPress, "fiveFingerPress"},
    }};
};

// The case whose raw value equals `raw` exactly, or nothing.
template <typename E>
constexpr std::optional<E> parseEnum(std::string_view raw) {
    for (const auto& [value, name] : EnumCases<E>::table) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// The raw value of a case.
template <typename E>
constexpr std::string_view rawValue(E value) {
    for (const auto& [candidate, name] : EnumCases<E>::table) {
        if (candidate == value) return name;
    }
    return {};
}

// Every case of an enumeration, in declaration order.
template <typename E>
constexpr auto allCases() {
    std::array<E, EnumCases<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = EnumCases<E>::table[i].first;
    return cases;
}

}  // namespace qvt
