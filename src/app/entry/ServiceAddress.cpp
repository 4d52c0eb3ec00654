/*
 * Settles a service's address by precedence, checking an environment value for web scheme, spaces
 * and host but passing an option through untested.
 */
#include "app/entry/ServiceAddress.h"

#include "search/web/WebLink.h"

namespace qvt {

bool isServiceAddress(std::string_view address) {
    if (!isWebLink(address) || address.find(' ') != std::string_view::npos) return false;
    std::optional<std::string> host = hostOf(address);
    return host && !host->empty();
}

std::optional<std::string> chooseServiceAddress(const std::optional<std::string>& option, const Runtime& runtime,
                                                std::string_view variable, Logger& logger) {
    if (option) return option;
    std::optional<std::string> value = runtime.environment(variable);
    // An empty variable counts as unset, so it yields nothing without the error logged below for a
    // malformed one.
    if (!value || value->empty()) return std::nullopt;
    if (isServiceAddress(*value)) return value;
    logger.error(std::string(variable) + " is not an http or https address; it is ignored");
    return std::nullopt;
}

}  // namespace qvt
