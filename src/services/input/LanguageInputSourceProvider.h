// LanguageInputSourceProvider: the keyboard input sources the user switches between, the current
// one, switching, and change reports for the taskbar's language indicator.
//
//   auto languages = LanguageInputSourceProvider::create(inputSources, log, "en_US.UTF-8");
//   languages->startObserving([](const LanguageInputSourceSnapshot& snapshot) { publish(snapshot); });
//   bool switched = languages->selectSource("com.apple.keylayout.German");
//
// The change callback runs only with a snapshot that differs from the last one it was given (or
// taken at the start), after the platform reports a change of the selected or enabled sources and
// after a selection made here. Thread affinity: main queue only; everything here is quick.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/InputSources.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "services/input/InputSourceNaming.h"

namespace qvt {

class LanguageInputSourceProvider : public std::enable_shared_from_this<LanguageInputSourceProvider> {
public:
    using ChangeCallback = std::function<void(const LanguageInputSourceSnapshot&)>;

    static std::shared_ptr<LanguageInputSourceProvider> create(InputSources& inputSources, Runtime& runtime,
                                                               LogSink& log,
                                                               const std::string& localeIdentifier);

    LanguageInputSourceSnapshot snapshot() const;
    // True when the source was selected.
    bool selectSource(const std::string& id);
    // Replaces any earlier observation.
    void startObserving(ChangeCallback onChange);
    void stopObserving();

    std::vector<LanguageInputSource> keyboardSources() const;
    std::optional<std::string> currentSourceId() const;

private:
    LanguageInputSourceProvider(InputSources& inputSources, Runtime& runtime, LogSink& log,
                                const std::string& localeIdentifier);
    void handleSourcesChanged();

    InputSources& inputSources_;
    Runtime& runtime_;
    Logger logger_;
    InputSourceNaming naming_;
    std::unique_ptr<ObservationToken> observer_;  // both notifications of the platform
    std::optional<LanguageInputSourceSnapshot> lastSnapshot_;
    ChangeCallback onChange_;
};

}  // namespace qvt
