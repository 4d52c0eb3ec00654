// LanguageInputSource: a keyboard input source as the language indicator shows it, and the list
// the indicator shows with the current source's id. InputSourceNaming makes and orders them.
// Thread affinity: none; plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvt {

struct LanguageInputSource {
    std::string id;
    std::string name;
    std::optional<std::string> detail;
    std::string shortName;
    std::optional<std::string> shortDetail;
    bool operator==(const LanguageInputSource&) const = default;
};

struct LanguageInputSourceSnapshot {
    std::vector<LanguageInputSource> sources;
    std::optional<std::string> currentId;
    bool operator==(const LanguageInputSourceSnapshot&) const = default;
};

}  // namespace qvt
