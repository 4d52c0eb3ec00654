// Reads arbitrary bytes as the body of a chat service's answer, with a success and a failure
// status. A reply that comes out is never empty and never has white space at its ends; an error
// is always one of the documented kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/encoding/UnicodeText.h"
#include "search/ai/AIProvider.h"
#include "search/ai/AIWireFormats.h"

namespace {

void check(const qvt::Result<std::string>& reply) {
    if (reply.ok()) {
        if (reply->empty() || qvt::trimmingWhitespaceAndNewlines(*reply) != *reply) std::abort();
        return;
    }
    const std::string& code = reply.error().code;
    if (code != qvt::kAIErrorAPI && code != qvt::kAIErrorInvalidResponse && code != qvt::kAIDecodingFailed) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvt::HTTPResponse response;
    response.body.assign(reinterpret_cast<const char*>(data), size);
    for (int status : {200, 401}) {
        response.statusCode = status;
        check(qvt::readOpenAIAnswer(response));
        check(qvt::readGeminiAnswer(response));
    }
    (void)qvt::decodeOpenAIErrorMessage(response.body);
    return 0;
}
