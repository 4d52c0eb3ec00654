#include "app/AppDelegate.h"

#include <string>
#include <utility>

namespace qvt {

namespace {

AlertSpec dockRestoreAlert() {
    return AlertSpec{
        .style = AlertStyle::informational,
        .messageText = "Restore macOS Dock?",
        .informativeText =
            "Quorvantile changed your Dock settings. Restore the previous Dock state before quitting?",
        .buttons = {"Restore & Quit", "Quit Without Restoring", "Cancel"},
    };
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Dependencies dependencies) {
    return std::make_shared<AppDelegate>(std::move(dependencies));
}

AppDelegate::AppDelegate(Dependencies dependencies)
    : d_(std::move(dependencies)), logger_(d_.log, "AppDelegate") {}

void AppDelegate::applicationDidFinishLaunching() {
    // The web application is designed for the light appearance, whatever the system uses.
    d_.panels.setApplicationAppearance(Appearance::aqua);
    if (d_.openPanels) d_.openPanels();
    d_.dock.apply(d_.settingsStore.payload().dock.hideDockOnLaunch);
    // Termination signals are watched by the process entry, which owns the main loop and hands each
    // one to handleTerminationSignal.
    if (d_.startServices) d_.startServices();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    if (isHandingOverToNewInstance_) return TerminateReply::now;
    const DockIntegrationSettings& dock = d_.settingsStore.payload().dock;
    if (!dock.restoreDockOnQuit || !d_.dock.overrideState()) return TerminateReply::now;
    if (!dock.confirmRestoreDockOnQuit) {
        dockRestoreDecision_ = DockRestoreDecision::restore;
        d_.dock.restore();
        return TerminateReply::now;
    }
    // A second quit while the question is pending waits for the same answer.
    if (pendingDockRestoreQuitPrompt_) return TerminateReply::later;
    pendingDockRestoreQuitPrompt_ = true;
    d_.runtime.mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->presentDockRestorePrompt();
    });
    return TerminateReply::later;
}

void AppDelegate::terminateFromMenu() {
    if (applicationShouldTerminate() == TerminateReply::now && d_.replyToApplicationShouldTerminate)
        d_.replyToApplicationShouldTerminate(true);
}

void AppDelegate::presentDockRestorePrompt() {
    // A termination signal already restored the Dock and is ending the process; nobody is left to answer.
    if (isEndingForSignal_) return;
    d_.panels.activateIgnoringOtherApps(true);
    dockRestorePrompt_ = d_.alerts.present(
        dockRestoreAlert(), [weak = weak_from_this()](std::optional<std::size_t> pressed) {
            if (auto self = weak.lock()) self->dockRestorePromptAnswered(pressed);
        });
}

void AppDelegate::dockRestorePromptAnswered(std::optional<std::size_t> pressed) {
    dockRestorePrompt_.reset();
    // A signal takes the question away before it ends the process, so an answer can no longer come
    // from it; should one arrive all the same, the Dock is already restored and the process ending.
    if (isEndingForSignal_) return;
    pendingDockRestoreQuitPrompt_ = false;
    bool shouldTerminate = true;
    if (pressed == 0u) {
        dockRestoreDecision_ = DockRestoreDecision::restore;
        d_.dock.restore();
    } else if (pressed == 1u) {
        dockRestoreDecision_ = DockRestoreDecision::skip;
    } else {
        shouldTerminate = false;
    }
    if (d_.replyToApplicationShouldTerminate) d_.replyToApplicationShouldTerminate(shouldTerminate);
}

void AppDelegate::applicationWillTerminate() {
    restoreDockForTerminationIfNeeded();
    flushPreferences();
}

int AppDelegate::handleTerminationSignal(int signal) {
    logger_.info("termination signal=" + std::to_string(signal));
    isEndingForSignal_ = true;
    dockRestorePrompt_.reset();
    restoreDockForTerminationIfNeeded();
    flushPreferences();
    return 0;
}

void AppDelegate::restoreDockForTerminationIfNeeded() {
    if (didRestoreDockForTermination_) return;
    didRestoreDockForTermination_ = true;
    if (d_.settingsStore.payload().dock.restoreDockOnQuit && dockRestoreDecision_ != DockRestoreDecision::skip)
        d_.dock.restore();
}

void AppDelegate::terminateForRelaunch() {
    // Restoring the Dock now would show it under the new instance, which has already taken it over
    // from the record this instance leaves in the user defaults.
    isHandingOverToNewInstance_ = true;
    dockRestoreDecision_ = DockRestoreDecision::skip;
    dockRestorePrompt_.reset();
    if (d_.requestTermination) d_.requestTermination();
}

void AppDelegate::flushPreferences() {
    // Settings, pins and the Dock record are written as they change but only made durable here, so
    // nothing the user changed is lost when the process ends right after.
    Result<void> flushed = d_.preferences.synchronize(kStandardDefaultsDomain);
    if (!flushed) logger_.error("preferences not flushed at exit: " + flushed.error().message);
}

}  // namespace qvt
