/*
 * Text is copied in runs. The scan passes over sixteen-byte blocks, then single bytes, while
 * nothing in them may need replacing, and appends the whole run once a candidate byte stops it.
 * That first test is only a filter: the switch decides what is written, and the next run starts
 * behind the handled character.
 */
#include "foundation/encoding/ScriptLiteral.h"

#include <cstddef>

#include "foundation/encoding/ByteBlocks.h"

namespace qvt {

namespace {

// 0xE2 also starts harmless characters, such as the euro sign E2 82 AC. Any byte tested here must
// be in the block test too, or a full block would carry it through unescaped.
bool mayNeedEscape(unsigned char c) {
    return c == '\\' || c == '\'' || c == '\n' || c == '\r' || c == 0xE2;
}

bool mayNeedEscape(bytes::Block block) {
    using bytes::splat;
    return bytes::any((block == splat('\\')) | (block == splat('\'')) | (block == splat('\n')) |
                      (block == splat('\r')) | (block == splat(0xE2)));
}

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8; both end a line in older script engines.
const char* lineSeparatorEscape(const char* at, const char* end) {
    // The length test comes first, so a sequence cut off at the end is not read past.
    if (end - at < 3 || at[1] != '\x80') return nullptr;
    if (at[2] == '\xA8') return "\\u2028";
    if (at[2] == '\xA9') return "\\u2029";
    return nullptr;
}

}  // namespace

void appendScriptLiteralEscaped(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    while (p < end) {
        while (end - p >= std::ptrdiff_t(bytes::kBlockSize) && !mayNeedEscape(bytes::loadBlock(p))) {
            p += bytes::kBlockSize;
        }
        while (p < end && !mayNeedEscape(static_cast<unsigned char>(*p))) ++p;
        if (p == end) break;
        out.append(run, std::size_t(p - run));
        switch (*p) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (const char* escape = lineSeparatorEscape(p, end)) {
                    out += escape;
                    // Skips two of the three bytes; the increment after the switch takes the
                    // third.
                    p += 2;
                } else {
                    out += *p;
                }
        }
        run = ++p;
    }
    out.append(run, std::size_t(end - run));
}

}  // namespace qvt
