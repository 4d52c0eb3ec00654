// SimPrivacy: the simulated Mac's privacy database, what the user has allowed this application.
//
//   mac.privacy.grant(PrivacyService::accessibility);
//   mac.privacy.setCalendarAuthorization(CalendarAuthorization::writeOnly);
//   mac.privacy.setAutomationAnswer(AutomationConsent::denied);   // the user will refuse when asked
//   EXPECT_EQ(mac.privacy.promptCount(PrivacyService::screenCapture), 1);
//
// The adapters of the Accessibility, window-server, screen-capture, calendar, AppleScript and file
// ports read their answers here, so one grant is seen the same way through every port. Nothing is
// granted at first and nothing is asked until the application asks.
// Thread affinity: any thread.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/Calendar.h"

namespace qvt::sim {

// The privacy grants that are either given or not.
enum class PrivacyService { accessibility, listenEvent, postEvent, screenCapture, fullDiskAccess };

// Automation is decided per target application, and may still be undecided.
enum class AutomationConsent { notDetermined, granted, denied };

class SimPrivacy {
public:
    void grant(PrivacyService service);
    void revoke(PrivacyService service);
    bool isGranted(PrivacyService service) const;

    // A system dialog asking for the service was shown; adapters call this.
    void recordPrompt(PrivacyService service);
    int promptCount(PrivacyService service) const;

    void setCalendarAuthorization(CalendarAuthorization authorization);
    CalendarAuthorization calendarAuthorization() const;

    void setAutomationConsent(const std::string& targetBundleIdentifier, AutomationConsent consent);
    AutomationConsent automationConsent(const std::string& targetBundleIdentifier) const;
    // What the user answers the next time the Automation dialog comes up (granted or denied).
    void setAutomationAnswer(AutomationConsent answer);
    // The consent for sending Apple events to the target, asking the user first when undecided.
    AutomationConsent askAutomation(const std::string& targetBundleIdentifier);
    int automationPromptCount(const std::string& targetBundleIdentifier) const;

private:
    mutable std::mutex mutex_;
    std::set<PrivacyService> granted_;
    std::map<PrivacyService, int> prompts_;
    CalendarAuthorization calendar_ = CalendarAuthorization::notDetermined;
    std::map<std::string, AutomationConsent> automation_;
    std::map<std::string, int> automationPrompts_;
    AutomationConsent automationAnswer_ = AutomationConsent::granted;
};

}  // namespace qvt::sim
