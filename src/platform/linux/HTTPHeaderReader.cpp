/*
 * Turns response lines into trimmed name and value pairs, with a running byte total beside the
 * list. Lines that carry no header are accepted without being stored.
 */
#include "platform/linux/HTTPHeaderReader.h"

#include <string>
#include <utility>

namespace qvt::host {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool HTTPHeaderReader::addLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        headers_.clear();
        bytes_ = 0;
        return true;
    }
    // Only the first colon splits the line, so "Host: a:80" gives the value "a:80".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    std::string_view name = trimmed(line.substr(0, colon));
    if (name.empty()) return true;
    std::string_view value = trimmed(line.substr(colon + 1));
    // Tested before storing, so a total exactly at the limit still fits; colons and trimmed blanks
    // are not counted.
    if (headers_.size() >= kMaxHeaders || bytes_ + name.size() + value.size() > kMaxHeaderBytes) return false;
    bytes_ += name.size() + value.size();
    headers_.push_back({std::string(name), std::string(value)});
    return true;
}

}  // namespace qvt::host
