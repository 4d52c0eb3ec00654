// SimAccessibility: the simulated Mac's Accessibility API, an element tree over SimDesktop's windows,
// answering trust from SimPrivacy.
//
//   mac.privacy.grant(PrivacyService::accessibility);
//   AXElement window = mac.accessibility.windowElement(number);
//   mac.accessibility.injectFault(window, "AXMinimized", AXFault::unsettable);
//   mac.accessibility.injectFault(mac.accessibility.applicationElement(pid), "AXWindows",
//   AXFault::unreadable);
//
// Each running application has an element ("AXApplication") whose "AXWindows" lists its accessible
// windows front to back and whose "AXFocusedWindow" is its focused window. A window element
// ("AXWindow") answers its title, subrole, number, position, size, minimised, main and focused
// state and its close and minimise buttons ("AXButton", action "AXPress"). Writes act on the
// desktop: "AXMinimized" minimises or restores, "AXMain" and the application's "AXFocusedWindow"
// focus the window, "AXPosition" and "AXSize" move and resize it (clamped to its minimum size);
// pressing the close button closes the window and the minimise button minimises it. Without trust
// every call fails with kAXErrorAPIDisabled; an element whose window is gone fails with
// kAXErrorInvalidUIElement. Observer notifications are posted to the main queue.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/WeakPtrFactory.h"
#include "platform/sim/SimAXTree.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

// A fault injected for one attribute of one element.
enum class AXFault {
    unreadable,  // reading fails with kAXErrorCannotComplete
    wrongType,   // reading answers a value of another type
    unsettable,  // writing fails with kAXErrorCannotComplete and the attribute is not settable
};

class SimAccessibility final : public Accessibility {
public:
    SimAccessibility(SimPrivacy& privacy, SimDesktop& desktop, SimWorkspace& workspace, Runtime& runtime);
    ~SimAccessibility() override;

    bool isProcessTrusted(TrustPrompt prompt) override;
    AXElement applicationElement(int processIdentifier) override;
    AXRead copyAttributeValue(AXElement element, const std::string& attribute) override;
    bool isAttributeSettable(AXElement element, const std::string& attribute) override;
    int setAttributeValue(AXElement element, const std::string& attribute, const AXValue& value) override;
    std::vector<std::string> actionNames(AXElement element) override;
    int performAction(AXElement element, const std::string& action) override;
    std::unique_ptr<AXObserver> createObserver(int processIdentifier, Notification callback) override;

    // ---- test controls ----
    AXElement windowElement(std::uint32_t number) const;
    AXElement closeButtonElement(std::uint32_t number) const;
    AXElement minimizeButtonElement(std::uint32_t number) const;
    void injectFault(AXElement element, const std::string& attribute, AXFault fault);
    void clearFaults();
    // While set, performing that action on the element fails with kAXErrorCannotComplete.
    void failAction(AXElement element, const std::string& action, bool fail);
    // Attribute reads so far of elements of that process (application, windows and buttons).
    int readCount(int processIdentifier) const;
    int totalReadCount() const;
    // Elements of the simulated system processes (Notification Center's banners).
    SimAXTree& scriptedElements() { return scripted_; }

    class Observer;

private:
    enum class Kind : std::uint64_t {
        application = 1,
        window = 2,
        closeButton = 3,
        minimizeButton = 4,
        scripted = 12
    };
    static AXElement make(Kind kind, std::uint64_t value);
    static Kind kindOf(AXElement element);
    static std::uint64_t valueOf(AXElement element);

    std::optional<int> ownerOf(AXElement element) const;
    AXRead readApplication(int pid, const std::string& attribute);
    // Counts the read against the element's process; the injected fault's answer, if any.
    std::optional<AXRead> recordRead(std::optional<int> owner, AXElement element,
                                     const std::string& attribute);
    AXRead readWindow(AXElement element, const std::string& attribute);
    AXRead readWindowAttribute(const SimDesktop::WindowView& window, const std::string& attribute);
    AXRead readButton(AXElement element, const std::string& attribute);
    std::optional<AXFault> faultFor(AXElement element, const std::string& attribute) const;
    int writeWindow(std::uint32_t number, const std::string& attribute, const AXValue& value);
    bool isRunning(int pid) const;
    void onDesktopChange(int pid, std::uint32_t number, SimDesktop::Change change);
    void removeObserver(Observer* observer);

    SimPrivacy& privacy_;
    SimDesktop& desktop_;
    SimWorkspace& workspace_;
    Runtime& runtime_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint64_t, std::string>, AXFault> faults_;
    std::map<std::pair<std::uint64_t, std::string>, bool> failingActions_;
    std::unordered_map<int, int> reads_;
    int* lastCounter_ = nullptr;
    int lastCounterOwner_ = 0;
    std::map<Observer*, int> observers_;
    SimAXTree scripted_{static_cast<std::uint64_t>(Kind::scripted) << 40};
    WeakPtrFactory<SimAccessibility> weakFactory_{this};
};

}  // namespace qvt::sim
