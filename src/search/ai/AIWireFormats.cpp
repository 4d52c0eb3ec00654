/*
 * Builds request bodies by splicing an escaped prompt into fixed JSON text, and turns answer
 * bodies into plain structs. Each decoder parses the body into an object, then walks down through
 * shared member helpers that keep three outcomes apart: present, absent and of the wrong type. The
 * first error ends the decode and is passed up as it is, so a caller gets a complete value or one
 * decoding error. The helpers return pointers into the parsed object, which therefore has to
 * outlive them.
 */
#include "search/ai/AIWireFormats.h"

#include "foundation/encoding/UTF8.h"
#include "foundation/json/JSONValue.h"

namespace qvt {

namespace {

Error decodingError(std::string what) {
    return makeError(std::string(kAIDecodingFailed), std::move(what));
}

// The result carries its own quotes, so the encoders splice it in without adding any.
std::string stringLiteral(std::string_view text) {
    // Texts that are not UTF-8 are sent with U+FFFD in place of the bad bytes rather than not at all.
    auto literal = JSONValue::encodeString(text);
    if (literal) return *literal;
    std::string repaired;
    // A valid sequence is copied whole. A length of 0 marks a bad byte, which is replaced and
    // stepped over alone, so decoding resumes at the very next byte: 'a', 0xFF, 0xFF, 'b' becomes
    // 'a', two U+FFFD, 'b'.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            repaired += "\xEF\xBF\xBD";
            at += 1;
        } else {
            repaired.append(text.substr(at, length));
            at += length;
        }
    }
    // The empty literal keeps the surrounding body well-formed JSON even if the second encoding
    // fails.
    return JSONValue::encodeString(repaired).valueOr(std::string("\"\""));
}

Result<JSONValue::Object> decodeObject(std::string_view body) {
    auto decoded = JSONValue::decode(body);
    if (!decoded) return decodingError("The answer is not JSON");
    // Returned as a copy, because the parsed value it points into ends with this function.
    if (const auto* object = decoded->asObject()) return *object;
    return decodingError("The answer is not a JSON object");
}

// The member, nothing when absent or null, an error when present with another JSON type.
Result<const JSONValue*> optionalMember(const JSONValue::Object& object, const char* key,
                                        JSONValue::Kind kind) {
    auto found = object.find(key);
    // Success holding a null pointer means absent, while a failed Result means the wrong type, so
    // callers test both layers.
    if (found == object.end() || found->second.isNull()) return static_cast<const JSONValue*>(nullptr);
    if (found->second.kind() != kind) return decodingError(std::string("\"") + key + "\" has the wrong type");
    return &found->second;
}

Result<const JSONValue*> requiredMember(const JSONValue::Object& object, const char* key,
                                        JSONValue::Kind kind) {
    auto member = optionalMember(object, key, kind);
    // A JSON null counts as missing too: {"choices":null} and {} give the same error.
    if (member && !*member) return decodingError(std::string("\"") + key + "\" is missing");
    return member;
}

// Keeps an empty string apart from an absent one: "content":"" gives a present, empty string,
// "content":null gives nothing, and "content":5 is an error.
Result<std::optional<std::string>> optionalString(const JSONValue::Object& object, const char* key) {
    auto member = optionalMember(object, key, JSONValue::Kind::string);
    if (!member) return member.error();
    if (!*member) return std::optional<std::string>();
    return std::optional<std::string>(*(*member)->asString());
}

// The message object has to be there, but its content may be absent, which still makes a valid
// choice.
Result<OpenAIResponse::Choice> decodeChoice(const JSONValue& value) {
    const auto* object = value.asObject();
    if (!object) return decodingError("A choice is not an object");
    auto message = requiredMember(*object, "message", JSONValue::Kind::object);
    if (!message) return message.error();
    auto content = optionalString(*(*message)->asObject(), "content");
    if (!content) return content.error();
    return OpenAIResponse::Choice{std::move(*content)};
}

Result<GeminiResponse::Candidate> decodeCandidate(const JSONValue& value) {
    const auto* object = value.asObject();
    if (!object) return decodingError("A candidate is not an object");
    GeminiResponse::Candidate candidate;
    auto content = optionalMember(*object, "content", JSONValue::Kind::object);
    if (!content) return content.error();
    if (!*content) return candidate;
    auto parts = optionalMember(*(*content)->asObject(), "parts", JSONValue::Kind::array);
    if (!parts) return parts.error();
    if (!*parts) return candidate;
    // Set before the loop so that "parts":[] yields an empty list, distinct from the unset list
    // returned above when content or parts is absent.
    candidate.parts.emplace();
    for (const auto& part : *(*parts)->asArray()) {
        if (!part.asObject()) return decodingError("A part is not an object");
        auto text = optionalString(*part.asObject(), "text");
        if (!text) return text.error();
        candidate.parts->push_back({std::move(*text)});
    }
    return candidate;
}

}  // namespace

std::string encodeOpenAIRequest(std::string_view prompt) {
    // The model name goes in unescaped, so it must hold no character that JSON would escape; only
    // the prompt passes through stringLiteral.
    return R"({"model":")" + std::string(kOpenAIModel) + R"(","messages":[{"role":"user","content":)" +
           stringLiteral(prompt) + R"(}],"temperature":0.2})";
}

std::string encodeGeminiRequest(std::string_view prompt) {
    return R"({"contents":[{"parts":[{"text":)" + stringLiteral(prompt) + "}]}]}";
}

// An empty "choices" array is a success with no choices, so callers check before taking the first.
// One malformed choice fails the whole answer.
Result<OpenAIResponse> decodeOpenAIResponse(std::string_view body) {
    auto object = decodeObject(body);
    if (!object) return object.error();
    auto choices = requiredMember(*object, "choices", JSONValue::Kind::array);
    if (!choices) return choices.error();
    OpenAIResponse response;
    for (const auto& value : *(*choices)->asArray()) {
        auto choice = decodeChoice(value);
        if (!choice) return choice.error();
        response.choices.push_back(std::move(*choice));
    }
    return response;
}

// An error here means the body could not be understood, as with "error":"x", where an object is
// expected; an empty optional means it was understood but holds no message, as with "error":{}.
Result<std::optional<std::string>> decodeOpenAIErrorMessage(std::string_view body) {
    auto object = decodeObject(body);
    if (!object) return object.error();
    auto error = optionalMember(*object, "error", JSONValue::Kind::object);
    if (!error) return error.error();
    if (!*error) return std::optional<std::string>();
    return optionalString(*(*error)->asObject(), "message");
}

Result<GeminiResponse> decodeGeminiResponse(std::string_view body) {
    auto object = decodeObject(body);
    if (!object) return object.error();
    auto candidates = optionalMember(*object, "candidates", JSONValue::Kind::array);
    if (!candidates) return candidates.error();
    GeminiResponse response;
    // Unlike OpenAI's choices, candidates may be missing: {} succeeds with the list unset, while
    // "candidates":[] sets it to an empty list.
    if (!*candidates) return response;
    response.candidates.emplace();
    for (const auto& value : *(*candidates)->asArray()) {
        auto candidate = decodeCandidate(value);
        if (!candidate) return candidate.error();
        response.candidates->push_back(std::move(*candidate));
    }
    return response;
}

}  // namespace qvt
