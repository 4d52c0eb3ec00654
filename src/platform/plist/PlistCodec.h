// PlistCodec: property-list bytes (binary "bplist00" or XML) to PlistValue and back, on libplist.
//
//   auto info = PlistCodec::readFile(bundlePath + "/Contents/Info.plist");
//   if (!info) log.error(info.error().message);
//   auto bytes = PlistCodec::encode(PlistValue::dictionary({{"autohide", true}}), PlistFormat::binary);
//
// Shared by the host adapters (preference files, bundles) and the simulated Mac (bundle fixtures),
// so both read property lists the same way. Input is treated as untrusted: nesting deeper than
// kMaxDepth containers, files larger than kMaxBytes and structures libplist would recurse on
// without bound are refused before libplist sees them.
//
// What libplist 2.2 can hold shapes what round-trips:
// - Integers are 64-bit signed; an unsigned value at or above 2^63 read from a file comes back as
//   the negative number with the same bits.
// - Dates keep whole seconds exactly and fractions to within a microsecond (libplist truncates to
//   microseconds when it reads), from December 1901 to January 2069 (a signed 32-bit count of
//   seconds from 2001); encoding a date outside that range is an error. XML keeps whole seconds
//   only, so binary is the format for round trips. A date less than a second before 2001 reads
//   back without its sign (libplist loses it).
// - Non-finite reals round-trip in both formats.
// - Strings and dictionary keys must be UTF-8 without NUL characters; other text is refused
//   rather than truncated.
// - Keyed-archive UIDs read as the dictionary {"CF$UID": n}, as the platform's XML shows them.
// Thread affinity: none; every call is independent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"
#include "platform/Result.h"

namespace qvt {

enum class PlistFormat { binary, xml };

class PlistCodec {
public:
    static constexpr int kMaxDepth = 512;
    static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;

    // Decodes binary or XML property-list bytes. Errors: "invalid_plist" (not a property list, or
    // malformed), "too_deep", "too_large".
    static Result<PlistValue> decode(std::string_view bytes);

    // Encodes a value. Errors: "unencodable" (text that is not UTF-8 or holds NUL, a date out of
    // range), "too_deep".
    static Result<std::string> encode(const PlistValue& value, PlistFormat format);

    // Reads and decodes a whole file. Errors: "not_found", "io_error", and those of decode.
    static Result<PlistValue> readFile(const std::string& path);
};

}  // namespace qvt
