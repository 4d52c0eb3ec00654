// ServiceAddress: where the shell reaches an outside service that a test run (or a user) may point
// elsewhere: a command-line option, else an environment variable, else the shipped default.
//
//   auto feed = chooseServiceAddress(options.updateFeedURL, runtime, kUpdateFeedVariable, logger);
//   std::string url = feed.value_or(bundle.infoString("SUFeedURL").value_or(""));
//
// Only http and https addresses count. The command line checks its own values; a variable that
// holds anything else is logged and ignored, so a typing mistake never sends a request somewhere odd.
// Plain functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace qvt {

// The update feed (an appcast) the background check reads.
inline constexpr std::string_view kUpdateFeedVariable = "QVT_UPDATE_FEED_URL";

// True for an address the shell may send a service's requests to: http or https.
bool isServiceAddress(std::string_view address);

// The option when given, else the variable's value when it is a service address; nothing otherwise.
std::optional<std::string> chooseServiceAddress(const std::optional<std::string>& option, const Runtime& runtime,
                                                std::string_view variable, Logger& logger);

}  // namespace qvt
