// Accessibility: the Accessibility API as the system uses it, starting with the trust check.
//
//   if (!accessibility.isProcessTrusted(TrustPrompt::none)) return std::nullopt;  // no windows
//   accessibility.isProcessTrusted(TrustPrompt::promptIfNeeded);                 // asks the user
//
// The platform keeps trust per application in its privacy database; only the user changes it, in
// System Settings. Asking with a prompt shows the system's dialog when the process is not trusted
// and still answers the current state: trust granted in that dialog shows only in later checks.
// Thread affinity: any thread.
#pragma once

namespace qvt {

enum class TrustPrompt { none, promptIfNeeded };

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // True when the process is a trusted Accessibility client (AXIsProcessTrusted, or
    // AXIsProcessTrustedWithOptions with the prompt option when asked to prompt).
    virtual bool isProcessTrusted(TrustPrompt prompt) = 0;
};

}  // namespace qvt
