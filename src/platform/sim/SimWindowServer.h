// SimWindowServer: the simulated Mac's window server: the window list and displays of SimDesktop,
// the private ordering functions, and event access answered from SimPrivacy.
//
//   mac.windowServer.failWindowList(kCGWindowListExcludeDesktopElements, true);  // that call fails
//   mac.windowServer.setFunctionPresent(WindowServerFunction::orderWindow, false);
//   mac.windowServer.setFunctionStatus(WindowServerFunction::setFrontWindow, -1);
//   EXPECT_EQ(mac.windowServer.orderingCalls()[0], "SLSSetFrontWindow(1,103)");
//
// The list answers the desktop's windows front to back: every window, or only those on screen
// (kCGWindowListOptionOnScreenOnly), or the one window asked for (kCGWindowListOptionIncludingWindow);
// each row carries every key. The ordering functions are all present at first and succeed: setting
// the front window or ordering it above all others (mode 1) raises it, setting the front process
// activates that application. GetProcessForPID gives the serial number {0, pid} of a running
// process and -600 (procNotFound) otherwise. Calls are recorded as text, successful or not.
// Thread affinity: any thread.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/WindowServer.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

class SimWindowServer final : public WindowServer {
public:
    SimWindowServer(SimPrivacy& privacy, SimDesktop& desktop, SimWorkspace& workspace)
        : privacy_(privacy), desktop_(desktop), workspace_(workspace) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(std::uint32_t options,
                                                          std::uint32_t relativeWindow) override;
    std::optional<std::vector<std::uint32_t>> activeDisplayList() override;
    Rect displayBounds(std::uint32_t displayId) override;

    bool hasFunction(WindowServerFunction function) const override;
    std::optional<std::int32_t> mainConnectionID() override;
    std::optional<std::int32_t> orderWindow(std::int32_t connection, std::uint32_t window, std::int32_t mode,
                                            std::uint32_t relativeWindow) override;
    std::optional<std::int32_t> setFrontWindow(std::int32_t connection, std::uint32_t window) override;
    std::optional<std::int32_t> setFrontProcessWithOptions(const ProcessSerialNumber& process,
                                                           std::uint32_t options) override;
    std::optional<std::int32_t> getProcessForPID(std::int32_t processIdentifier,
                                                 ProcessSerialNumber& process) override;

    bool preflightListenEventAccess() override { return privacy_.isGranted(PrivacyService::listenEvent); }
    bool requestListenEventAccess() override { return request(PrivacyService::listenEvent); }
    bool preflightPostEventAccess() override { return privacy_.isGranted(PrivacyService::postEvent); }
    bool requestPostEventAccess() override { return request(PrivacyService::postEvent); }
    bool canCreateEventSource(EventSourceState state) override { return !refusedSources_.contains(state); }
    bool postKeyboardEvent(EventSourceState state, std::uint16_t keyCode, bool keyDown,
                           std::uint64_t flags) override;

    // Keyboard events posted so far, with the application that was frontmost when each arrived.
    struct PostedKey {
        std::uint16_t keyCode = 0;
        bool keyDown = false;
        std::uint64_t flags = 0;
        std::optional<int> frontmostProcess;
        EventSourceState source = EventSourceState::combinedSession;
        bool operator==(const PostedKey&) const = default;
    };
    const std::vector<PostedKey>& postedKeys() const { return postedKeys_; }
    // While set, event sources of that state cannot be made.
    void refuseEventSource(EventSourceState state, bool refuse) {
        if (refuse)
            refusedSources_.insert(state);
        else
            refusedSources_.erase(state);
    }

    // ---- test controls ----
    // While set, the window-list call with exactly these options fails.
    void failWindowList(std::uint32_t options, bool fail);
    void failDisplayList(bool fail);
    void setFunctionPresent(WindowServerFunction function, bool present);
    // The status a present function answers (0 at first); a non-zero status has no effect.
    void setFunctionStatus(WindowServerFunction function, std::int32_t status);
    std::vector<std::string> orderingCalls() const;
    void clearOrderingCalls();
    // Window-list calls so far, by their options.
    int windowListCallCount(std::uint32_t options) const;

private:
    // The dialog only points the user at System Settings, so the answer is the access as it stands.
    bool request(PrivacyService service) {
        bool granted = privacy_.isGranted(service);
        if (!granted) privacy_.recordPrompt(service);
        return granted;
    }
    // The status of a call, recorded; nothing when the function is absent.
    std::optional<std::int32_t> call(WindowServerFunction function, std::string text);
    using OwnerNames = std::vector<std::pair<int, std::string>>;  // by process ID, ascending
    WindowInfo rowFor(const SimDesktop::WindowView& window, bool isOnScreen,
                      const OwnerNames& ownerNames) const;

    std::vector<PostedKey> postedKeys_;
    std::set<EventSourceState> refusedSources_;
    SimPrivacy& privacy_;
    SimDesktop& desktop_;
    SimWorkspace& workspace_;
    mutable std::mutex mutex_;
    std::set<std::uint32_t> failingLists_;
    bool failDisplays_ = false;
    std::set<WindowServerFunction> absent_;
    std::map<WindowServerFunction, std::int32_t> statuses_;
    std::vector<std::string> calls_;
    std::map<std::uint32_t, int> listCalls_;
};

}  // namespace qvt::sim
