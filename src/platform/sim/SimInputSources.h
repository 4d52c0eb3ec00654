// SimInputSources: the simulated Mac's keyboard input sources.
//
//   mac.inputSources.setSources({{"com.apple.keylayout.US", "U.S.", true, {"en"}},
//                                {"com.apple.keylayout.German", "German", true, {"de"}}});
//   mac.inputSources.setCurrent("com.apple.keylayout.US");
//   mac.inputSources.failSelection(-50);     // the next selections answer paramErr
//
// Sources listed as select-capable appear in the enabled list; others (an input mode's parent, a
// palette) are found only by id. Selecting a source makes it current and, like any change of the
// sources, notifies the observers. Thread affinity: any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "platform/sim/SimObservers.h"

namespace qvt::sim {

class SimInputSources final : public InputSources {
public:
    std::vector<InputSourceRecord> enabledKeyboardSources() const override;
    std::optional<InputSourceRecord> sourceWithId(const std::string& id) const override;
    std::optional<std::string> currentKeyboardSourceId() const override;
    std::optional<std::string> currentKeyboardLayoutSourceId() const override;
    int selectSource(const std::string& id) override;
    std::unique_ptr<ObservationToken> observeChanges(DispatchQueue& queue,
                                                     std::function<void()> onChange) override {
        return observers_.add(queue, std::move(onChange));
    }

    // ---- test controls ----
    void setSources(std::vector<InputSourceRecord> selectable, std::vector<InputSourceRecord> others = {});
    // The current source (and layout, when given); observers are told.
    void setCurrent(std::optional<std::string> id, std::optional<std::string> layoutId = std::nullopt);
    // While set, selecting answers this status and changes nothing.
    void failSelection(std::optional<int> status);
    // Observers are told although nothing changed (the platform posts such notifications too).
    void postSpuriousChange() { observers_.post(); }
    std::size_t observerCount() const { return observers_.count(); }
    int selections() const;

private:
    mutable std::mutex mutex_;
    std::vector<InputSourceRecord> selectable_;
    std::vector<InputSourceRecord> others_;
    std::optional<std::string> current_;
    std::optional<std::string> currentLayout_;
    std::optional<int> failure_;
    int selections_ = 0;
    SimObservers observers_;
};

}  // namespace qvt::sim
