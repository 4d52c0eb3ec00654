// InputSources: the keyboard input sources of the Text Input Sources interface (keyboard layouts
// and input methods the user enabled).
//
//   for (const auto& source : inputSources.enabledKeyboardSources()) ...
//   auto current = inputSources.currentKeyboardSourceId();
//   if (inputSources.selectSource("com.apple.keylayout.German") != 0) ...   // an OSStatus
//   token_ = inputSources.observeChanges(runtime.mainQueue(), [weak] { ... });
//
// Records carry the platform's properties as they are: any of them may be missing, and deciding
// what to show is left to the caller. Thread affinity: the main thread (the interface is not
// thread-safe); change callbacks arrive on the queue given when observing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Observation.h"
#include "platform/Runtime.h"

namespace qvt {

struct InputSourceRecord {
    std::optional<std::string> id;             // kTISPropertyInputSourceID
    std::optional<std::string> localizedName;  // kTISPropertyLocalizedName
    std::optional<bool> isEnabled;             // kTISPropertyInputSourceIsEnabled, when present
    std::vector<std::string> languages;        // kTISPropertyInputSourceLanguages, BCP 47 codes

    bool operator==(const InputSourceRecord&) const = default;
};

class InputSources {
public:
    virtual ~InputSources() = default;

    // The enabled, select-capable keyboard input sources (TISCreateInputSourceList with the
    // category keyboard input source and select-capable true, installed ones left out).
    virtual std::vector<InputSourceRecord> enabledKeyboardSources() const = 0;

    // The enabled source with this id, first match, or nothing.
    virtual std::optional<InputSourceRecord> sourceWithId(const std::string& id) const = 0;

    // The ids of the current keyboard input source and of the current keyboard layout source.
    virtual std::optional<std::string> currentKeyboardSourceId() const = 0;
    virtual std::optional<std::string> currentKeyboardLayoutSourceId() const = 0;

    // TISSelectInputSource: 0 (noErr) on success, another status otherwise.
    virtual int selectSource(const std::string& id) = 0;

    // Calls `onChange` on `queue` after the selected source or the set of enabled sources changed
    // (the two distributed notifications of Text Input Sources), for as long as the token lives.
    virtual std::unique_ptr<ObservationToken> observeChanges(DispatchQueue& queue,
                                                             std::function<void()> onChange) = 0;
};

}  // namespace qvt
