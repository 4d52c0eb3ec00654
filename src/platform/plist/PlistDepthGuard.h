// PlistDepthGuard: a cheap structural pass over property-list bytes before libplist parses them.
//
//   QVT_TRY(PlistDepthGuard::check(bytes, PlistCodec::kMaxDepth));
//
// libplist recurses once per nesting level when it parses binary lists and when it frees any
// list, so a small crafted file nested a hundred thousand levels deep overflows the stack. This
// pass measures nesting without recursion: for binary lists it walks the object table (refusing
// reference cycles and object tables that make the walk quadratic), for XML it counts open
// array and dict elements. It also refuses binary dictionary keys that are not NUL-free text, on
// which libplist aborts the process. Thread affinity: none.
#pragma once

#include <string_view>

#include "platform/Result.h"

namespace qvt {

class PlistDepthGuard {
public:
    // Succeeds when no path nests more than `maxDepth` arrays and dictionaries. Errors:
    // "too_deep", "invalid_plist" (a binary list whose tables are malformed or cyclic, or whose
    // dictionary keys are not text).
    static Result<void> check(std::string_view bytes, int maxDepth);

private:
    static Result<void> checkBinary(std::string_view bytes, int maxDepth);
    static Result<void> checkXml(std::string_view bytes, int maxDepth);
};

}  // namespace qvt
