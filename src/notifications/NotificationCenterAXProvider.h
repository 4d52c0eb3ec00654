// NotificationCenterAXProvider: the notifications Notification Center shows on screen, read and
// pressed through Accessibility.
//
//   auto banners = provider.snapshot();                     // items with "ax_" ids, screen order
//   bool opened = provider.perform(AXAction::press, banners[0].id);
//   bool cleared = provider.performOnAll();
//
// Notification Center's tree is not a published format, so banners are found by shape: pressable
// elements at least 220 x 44 points, innermost first, in screen order (lowest row first, then left
// to right). Their texts are read in tree order; the first is the application, the second the
// title, the rest the body, and a relative time ("5m", "12:45", "now") is set aside. Buttons are
// found by the words in their titles, descriptions and identifiers.
//
// An item's id hashes its application, texts and identifier but not its time label, so a banner
// keeps its id while its relative time ticks from "now" to "1m". Walks are bounded (12000
// elements per window, 400 per banner for texts, 1200 for its dismiss button, 1400 for its group's
// clear button). Thread affinity: the store's poll queue; the element cache has its own lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationItem.h"
#include "platform/Accessibility.h"
#include "platform/Bundle.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace qvt {

enum class AXAction { press, dismiss, dismissStack, dismissAll };

class NotificationCenterAXProvider {
public:
    static constexpr const char* kNotificationCenterBundleId = "com.apple.notificationcenterui";
    static constexpr int kMaxTraversalNodes = 12000;
    static constexpr int kMaxTextNodesPerCandidate = 400;
    static constexpr int kMaxDismissSearchNodes = 1200;
    static constexpr int kMaxClearSearchNodes = 1400;

    struct Ports {
        Accessibility& accessibility;
        Workspace& workspace;
        Bundles& bundles;
        Runtime& runtime;
        std::shared_ptr<AppIconCache> iconCache;  // may be empty: no icons
    };

    // A pressable element and its frame (y grows downwards).
    struct Candidate {
        AXElement element;
        Rect frame;
    };

    explicit NotificationCenterAXProvider(Ports ports);

    std::vector<NotificationItem> snapshot();
    bool perform(AXAction action, const std::string& id);
    bool performOnAll();

    // Drops candidates that enclose a smaller one, then puts the rest in screen order.
    static std::vector<Candidate> arrange(std::vector<Candidate> candidates);
    // The parsed texts of one banner: application, title, body and time label.
    struct BannerTexts {
        std::string appName;
        std::string title;
        std::string body;
        std::optional<std::string> timeLabel;
    };
    static std::optional<BannerTexts> splitTexts(const std::vector<std::string>& rawTexts);
    // "ax_" and 20 hexadecimal digits of the banner's identity.
    static std::string accessibilityItemId(const std::optional<std::string>& bundleIdentifier,
                                           const BannerTexts& texts, const std::string& axIdentifier);

private:
    struct ElementHandle {
        AXElement pressElement;
        std::optional<AXElement> dismissElement;
        std::optional<AXElement> stackDismissElement;
        std::optional<std::string> stackKey;
    };

    std::optional<int> notificationCenterProcess() const;
    std::vector<Candidate> collectCandidates(AXElement root);
    std::optional<Rect> frameOf(AXElement element);
    bool hasPress(AXElement element);
    std::string roleOf(AXElement element);
    std::vector<std::string> textsOf(AXElement candidate);
    std::optional<AXElement> dismissButton(AXElement candidate, const Rect& reference);
    std::optional<AXElement> groupClearButton(AXElement candidate);
    std::optional<std::string> bundleIdentifierFor(AXElement candidate, const std::string& appName);
    std::optional<std::string> iconFor(const std::optional<std::string>& bundleIdentifier,
                                       const std::string& appName);
    std::optional<RunningApplication> runningAppNamed(const std::string& name) const;
    std::optional<std::string> applicationLocationNamed(const std::string& name) const;
    std::optional<ElementHandle> handleFor(const std::string& id);
    bool press(AXElement element);
    void replaceCache(std::map<std::string, ElementHandle> cache);

    Ports ports_;
    std::mutex lock_;
    std::map<std::string, ElementHandle> elementCache_;
};

}  // namespace qvt
