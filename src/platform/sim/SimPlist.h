// Property-list files of the simulated Mac's disk (Info.plist files), read and written with libplist.
//
//   auto info = sim::parsePlist(bytes);          // XML or binary
//   auto xml = sim::encodePlistXML(dictionary);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt::sim {

// The property list in the bytes (XML or binary). Failure code "invalid_plist".
Result<PlistValue> parsePlist(const std::vector<std::uint8_t>& bytes);

// The value as an XML property list.
Result<std::vector<std::uint8_t>> encodePlistXML(const PlistValue& value);

}  // namespace qvt::sim
