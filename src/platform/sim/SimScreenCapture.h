// SimScreenCapture: the simulated Mac's screen capture: access from SimPrivacy, the desktop's
// windows as shareable content, and a picture of each window drawn at the window's size: its
// application's colour, a darker title bar and the window's title.
//
//   mac.privacy.grant(PrivacyService::screenCapture);
//   mac.screenCapture.setCaptureDelay(1.5);                    // answers after the caller's deadline
//   mac.screenCapture.failCapture(window, true);               // that window's pictures fail
//   mac.screenCapture.failShareableContent(true);              // the window query fails
//
// Completions run on the runtime's global queue after the chosen delay (0 at first), so a test
// decides in virtual time whether they come before or after a caller's deadline. Pictures have
// rounded, transparent corners, as a captured window without its shadow has.
// Thread affinity: any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimPrivacy.h"
#include "platform/sim/SimWorkspace.h"

namespace qvt::sim {

class SimScreenCapture final : public ScreenCapture {
public:
    SimScreenCapture(SimPrivacy& privacy, SimDesktop& desktop, SimWorkspace& workspace, Runtime& runtime)
        : privacy_(privacy), desktop_(desktop), workspace_(workspace), runtime_(runtime) {}

    bool preflightAccess() override { return privacy_.isGranted(PrivacyService::screenCapture); }
    bool requestAccess() override {
        bool granted = privacy_.isGranted(PrivacyService::screenCapture);
        if (!granted) privacy_.recordPrompt(PrivacyService::screenCapture);
        return granted;
    }

    void shareableWindows(ShareableContentOptions options, ShareableWindowsCompletion completion) override;
    void captureWindowImage(const ShareableWindow& window, const CaptureConfiguration& configuration,
                            ImageCompletion completion) override;

    // The picture of a desktop window as a capture draws it, or an error when there is none.
    Result<CapturedImage> drawWindow(std::uint32_t windowID) const;

    // ---- test controls ----
    void setShareableContentDelay(double seconds);
    void setCaptureDelay(double seconds);
    void failShareableContent(bool fail);
    void failCapture(std::uint32_t windowID, bool fail);
    int shareableContentCount() const;
    int captureCount() const;
    // The configuration of the last capture asked for.
    CaptureConfiguration lastConfiguration() const;

private:
    SimPrivacy& privacy_;
    SimDesktop& desktop_;
    SimWorkspace& workspace_;
    Runtime& runtime_;

    mutable std::mutex mutex_;
    double shareableContentDelay_ = 0;
    double captureDelay_ = 0;
    bool failShareableContent_ = false;
    std::set<std::uint32_t> failingWindows_;
    int shareableContentCount_ = 0;
    int captureCount_ = 0;
    CaptureConfiguration lastConfiguration_;
};

}  // namespace qvt::sim
