// AIWireFormats: the JSON bodies exchanged with the two chat services.
//
//   std::string body = encodeOpenAIRequest("Hello");
//   auto answer = decodeOpenAIResponse(responseBody);
//   if (answer && !answer->choices.empty()) use(answer->choices.front().content);
//
// Decoding follows the services' documented shapes strictly where a member is required and
// leniently elsewhere: unknown members are ignored, a null or missing optional member is absent, a
// member of the wrong JSON type fails the whole body. Plain values and functions; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace qvt {

inline constexpr std::string_view kOpenAIModel = "gpt-4o-mini";
inline constexpr double kOpenAITemperature = 0.2;
inline constexpr std::string_view kGeminiModel = "gemini-1.5-flash";

// Decoding failures carry this code; the message says what was wrong, never what the body held.
inline constexpr std::string_view kAIDecodingFailed = "decoding_failed";

struct OpenAIResponse {
    struct Choice {
        std::optional<std::string> content;  // message.content
    };
    std::vector<Choice> choices;
};

struct GeminiResponse {
    struct Part {
        std::optional<std::string> text;
    };
    struct Candidate {
        std::optional<std::vector<Part>> parts;  // content.parts; nothing when content or parts is absent
    };
    std::optional<std::vector<Candidate>> candidates;
};

// {"model":"gpt-4o-mini","messages":[{"role":"user","content":<prompt>}],"temperature":0.2}
std::string encodeOpenAIRequest(std::string_view prompt);
// {"contents":[{"parts":[{"text":<prompt>}]}]}
std::string encodeGeminiRequest(std::string_view prompt);

Result<OpenAIResponse> decodeOpenAIResponse(std::string_view body);
// The "error"."message" of a failure body; nothing when either is absent.
Result<std::optional<std::string>> decodeOpenAIErrorMessage(std::string_view body);
Result<GeminiResponse> decodeGeminiResponse(std::string_view body);

}  // namespace qvt
