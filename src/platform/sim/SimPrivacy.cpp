/*
 * Keeps in-memory tables of what the user has allowed and how often they were asked, all behind
 * one mutex that each method holds for its whole body. Grants and prompt counts are independent:
 * granting counts no prompt, and recording a prompt grants nothing. Only askAutomation ties tables
 * together, turning an undecided target into a stored answer.
 */
#include "platform/sim/SimPrivacy.h"

namespace qvt::sim {

void SimPrivacy::grant(PrivacyService service) {
    std::lock_guard lock(mutex_);
    granted_.insert(service);
}

void SimPrivacy::revoke(PrivacyService service) {
    std::lock_guard lock(mutex_);
    granted_.erase(service);
}

bool SimPrivacy::isGranted(PrivacyService service) const {
    std::lock_guard lock(mutex_);
    return granted_.contains(service);
}

void SimPrivacy::recordPrompt(PrivacyService service) {
    std::lock_guard lock(mutex_);
    ++prompts_[service];
}

int SimPrivacy::promptCount(PrivacyService service) const {
    std::lock_guard lock(mutex_);
    auto it = prompts_.find(service);
    return it == prompts_.end() ? 0 : it->second;
}

void SimPrivacy::setCalendarAuthorization(CalendarAuthorization authorization) {
    std::lock_guard lock(mutex_);
    calendar_ = authorization;
}

CalendarAuthorization SimPrivacy::calendarAuthorization() const {
    std::lock_guard lock(mutex_);
    return calendar_;
}

void SimPrivacy::setAutomationConsent(const std::string& targetBundleIdentifier, AutomationConsent consent) {
    std::lock_guard lock(mutex_);
    automation_[targetBundleIdentifier] = consent;
}

AutomationConsent SimPrivacy::automationConsent(const std::string& targetBundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = automation_.find(targetBundleIdentifier);
    return it == automation_.end() ? AutomationConsent::notDetermined : it->second;
}

void SimPrivacy::setAutomationAnswer(AutomationConsent answer) {
    std::lock_guard lock(mutex_);
    automationAnswer_ = answer;
}

// Lookup, count and store share one lock, so two threads asking about the same new target cause
// one prompt. With the default answer, the first call counts 1 and returns granted; a second
// returns granted with the count still 1.
AutomationConsent SimPrivacy::askAutomation(const std::string& targetBundleIdentifier) {
    std::lock_guard lock(mutex_);
    // An unknown target is inserted as the enum's zero value, so notDetermined must stay the first
    // enumerator.
    auto& consent = automation_[targetBundleIdentifier];
    if (consent == AutomationConsent::notDetermined) {
        ++automationPrompts_[targetBundleIdentifier];
        consent = automationAnswer_;
    }
    return consent;
}

int SimPrivacy::automationPromptCount(const std::string& targetBundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = automationPrompts_.find(targetBundleIdentifier);
    return it == automationPrompts_.end() ? 0 : it->second;
}

}  // namespace qvt::sim
