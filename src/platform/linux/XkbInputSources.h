// XkbInputSources: the host's keyboard layouts (the XKB groups of an X display) as input sources.
//
//   auto sources = host::XkbInputSources::open(":0");     // nothing: no display
//   sources->selectSource("org.x.keyboard.layout.de");    // locks group 2
//
// Each group is one source: its id is "org.x.keyboard.layout." + the layout (and "." + the variant,
// when there is one) from the display's rules names, its localised name the group's name ("English
// (US)"); XKB knows no languages, so the list carries none. The current source is the locked
// group; selecting locks a group. Changes of the locked group or of the layouts are read from the
// display's connection on the GLib main context and reported on the observers' queues.
// Thread affinity: the main thread (the one running the default GLib main context).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"

namespace qvt::host {

class XkbInputSources final : public InputSources {
public:
    static constexpr const char* kIdPrefix = "org.x.keyboard.layout.";

    // Opens the display (DISPLAY when `displayName` is empty). Nothing when it cannot be opened or
    // has no keyboard extension.
    static std::unique_ptr<XkbInputSources> open(const std::string& displayName = {});
    ~XkbInputSources() override;

    std::vector<InputSourceRecord> enabledKeyboardSources() const override;
    std::optional<InputSourceRecord> sourceWithId(const std::string& id) const override;
    std::optional<std::string> currentKeyboardSourceId() const override;
    std::optional<std::string> currentKeyboardLayoutSourceId() const override;
    int selectSource(const std::string& id) override;
    std::unique_ptr<ObservationToken> observeChanges(DispatchQueue& queue,
                                                     std::function<void()> onChange) override;

private:
    struct Connection;
    explicit XkbInputSources(std::unique_ptr<Connection> connection);
    void dispatchEvents() const;

    std::unique_ptr<Connection> connection_;
    std::shared_ptr<std::map<int, std::pair<DispatchQueue*, std::shared_ptr<std::function<void()>>>>>
        observers_;
    int nextObserver_ = 1;
};

}  // namespace qvt::host
