/*
 * Turns history entries into a compact JSON array and back, and limits how large one entry may
 * grow. Writing appends each entry member by member to one string and stops at the first value
 * that cannot be written. Both readers share readEntry: the strict one decodes the whole text
 * first and fails on one bad entry, while the salvaging one splits the raw text into elements and
 * decodes each alone, so damage in one place does not cost the rest. The functions keep no state
 * between calls.
 */
#include "search/history/SearchHistoryEntry.h"

#include <cmath>
#include <utility>

#include "foundation/json/JSONValue.h"
#include "foundation/json/JSONWriter.h"

namespace qvt {

namespace {

using OptionalField = std::optional<std::string> SearchHistoryEntry::*;

// The optional text fields in their stored order.
constexpr std::pair<const char*, OptionalField> kOptionalFields[] = {
    {"subtitle", &SearchHistoryEntry::subtitle},
    {"bundleId", &SearchHistoryEntry::bundleId},
    {"path", &SearchHistoryEntry::path},
    {"url", &SearchHistoryEntry::url},
    {"settingsTab", &SearchHistoryEntry::settingsTab},
    {"settingsAnchor", &SearchHistoryEntry::settingsAnchor},
    {"iconBase64", &SearchHistoryEntry::iconBase64},
};

// Largest whole number a double holds exactly; counts beyond it are not counts.
constexpr double kMaxExactInteger = 9007199254740992.0;

// The comma depends on the last character written: none follows the '{' that opens an entry. A
// text value ending in '{' cannot confuse this, because its closing quote comes after it. The
// string must not be empty on entry.
Result<void> appendMember(std::string& out, std::string_view key, std::string_view text) {
    if (out.back() != '{') out += ',';
    JSONWriter writer(out);
    if (!writer.string(key)) return JSONWriter::unwritableError();
    out += ':';
    if (!writer.string(text)) return JSONWriter::unwritableError();
    return {};
}

// Writes the comma unconditionally, so it may only follow another member; appendEntry calls it
// after the required texts.
Result<void> appendNumber(std::string& out, std::string_view key, double number) {
    out += ',';
    JSONWriter writer(out);
    if (!writer.string(key)) return JSONWriter::unwritableError();
    out += ':';
    if (!writer.value(JSONValue(number))) return JSONWriter::unwritableError();
    return {};
}

Result<void> appendEntry(std::string& out, const SearchHistoryEntry& entry) {
    out += '{';
    QVT_TRY(appendMember(out, "id", entry.id));
    QVT_TRY(appendMember(out, "kind", entry.kind));
    QVT_TRY(appendMember(out, "title", entry.title));
    for (const auto& [key, field] : kOptionalFields) {
        // Only an absent field is left out; a present but empty text is written as "".
        if (const auto& value = entry.*field) QVT_TRY(appendMember(out, key, *value));
    }
    QVT_TRY(appendNumber(out, "lastOpenedMs", entry.lastOpenedMs));
    QVT_TRY(appendNumber(out, "openCount", static_cast<double>(entry.openCount)));
    out += '}';
    return {};
}

// The index counts from zero, so a third entry without a title is reported as "entry 2: no
// "title"".
Error unreadable(std::size_t index, const std::string& why) {
    return makeError("invalid_history", "entry " + std::to_string(index) + ": " + why);
}

// A null counts as a wrong type here, unlike in the optional fields, where it reads as absent.
Result<std::string> requiredString(const JSONValue::Object& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return makeError("missing", std::string("no \"") + key + "\"");
    if (const auto* text = found->second.asString()) return *text;
    return makeError("type", std::string("\"") + key + "\" is not a string");
}

Result<double> requiredNumber(const JSONValue::Object& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return makeError("missing", std::string("no \"") + key + "\"");
    if (auto number = found->second.asNumber()) return *number;
    return makeError("type", std::string("\"") + key + "\" is not a number");
}

Result<SearchHistoryEntry> readEntry(const JSONValue& value) {
    const auto* object = value.asObject();
    if (!object) return makeError("type", "not an object");
    SearchHistoryEntry entry;
    for (auto [key, field] :
         {std::pair{"id", &SearchHistoryEntry::id}, std::pair{"kind", &SearchHistoryEntry::kind},
          std::pair{"title", &SearchHistoryEntry::title}}) {
        auto text = requiredString(*object, key);
        if (!text) return text.error();
        entry.*field = std::move(*text);
    }
    for (const auto& [key, field] : kOptionalFields) {
        auto found = object->find(key);
        // A missing key and a null both leave the field without a value; any other non-string
        // fails the entry.
        if (found == object->end() || found->second.isNull()) continue;
        const auto* text = found->second.asString();
        if (!text) return makeError("type", std::string("\"") + key + "\" is not a string");
        entry.*field = *text;
    }
    auto lastOpened = requiredNumber(*object, "lastOpenedMs");
    if (!lastOpened) return lastOpened.error();
    entry.lastOpenedMs = *lastOpened;
    auto count = requiredNumber(*object, "openCount");
    if (!count) return count.error();
    // Truncation catches fractions: 2.5 becomes 2 and differs. It also catches NaN, which is
    // unequal to itself. The magnitude test stops infinity and huge values before the cast below,
    // which is undefined for a double outside the range of long long. Negative whole numbers pass.
    if (std::trunc(*count) != *count || std::fabs(*count) > kMaxExactInteger) {
        return makeError("type", "\"openCount\" is not a whole number");
    }
    entry.openCount = static_cast<long long>(*count);
    return entry;
}

// The texts of the elements of a top-level array, read without trusting the whole: an element ends
// at a comma or the closing bracket outside strings and nested values, and one the text's end cuts
// off is left out. One linear pass.
std::vector<std::string_view> arrayElementTexts(std::string_view text) {
    // The views point into the given text, which must outlive them.
    std::vector<std::string_view> elements;
    std::size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || text[at] != '[') return elements;
    std::size_t start = at + 1;
    int depth = 0;
    bool inString = false;
    bool isEscaped = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Inside a string, commas and brackets are plain text; only an unescaped quote ends it.
        // The escape flag covers exactly one character, so in "a\\" the second backslash is
        // consumed and the quote after it closes the string.
        if (inString) {
            if (isEscaped) {
                isEscaped = false;
            } else if (c == '\\') {
                isEscaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // One counter serves both bracket kinds, so a mismatched pair goes unnoticed here and
            // is left for the decoding of that element to reject.
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            // For [{"a":1},{"b" the comma at index 8 ends the element that began at 1, giving
            // {"a":1}. The second element never reaches a comma or bracket at depth 0 and is not
            // added. An empty array yields one empty text, which then fails to decode.
            elements.push_back(text.substr(start, i - start));
            if (c == ']') break;
            start = i + 1;
        }
    }
    return elements;
}

}  // namespace

namespace {

void cutToWholeCharacters(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    // The byte at the limit is the first one to be cut. If it is a UTF-8 continuation byte, the
    // cut would split a character, so the end moves back to that character's lead byte. "aé" is
    // three bytes; with a limit of 2 the end moves to 1 and "a" remains.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

void cutOptional(std::optional<std::string>& text, std::size_t limit) {
    if (text) cutToWholeCharacters(*text, limit);
}

}  // namespace

std::optional<SearchHistoryEntry> boundedSearchHistoryEntry(SearchHistoryEntry entry) {
    if (entry.id.size() > kMaxHistoryLocationBytes) return std::nullopt;
    cutToWholeCharacters(entry.kind, kMaxHistoryTitleBytes);
    cutToWholeCharacters(entry.title, kMaxHistoryTitleBytes);
    cutOptional(entry.subtitle, kMaxHistoryTitleBytes);
    for (auto field : {&SearchHistoryEntry::bundleId, &SearchHistoryEntry::path, &SearchHistoryEntry::url,
                       &SearchHistoryEntry::settingsTab, &SearchHistoryEntry::settingsAnchor}) {
        cutOptional(entry.*field, kMaxHistoryLocationBytes);
    }
    // An icon is dropped whole because shortened base64 would no longer hold the complete image.
    if (entry.iconBase64 && entry.iconBase64->size() > kMaxHistoryIconBytes) entry.iconBase64.reset();
    return entry;
}

Result<std::string> encodeSearchHistory(const std::vector<SearchHistoryEntry>& entries) {
    std::string out = "[";
    for (const auto& entry : entries) {
        // The length is 1 only while nothing but the opening bracket is there, so the first entry
        // gets no comma and an empty list becomes "[]".
        if (out.size() > 1) out += ',';
        QVT_TRY(appendEntry(out, entry));
    }
    out += ']';
    return out;
}

Result<std::vector<SearchHistoryEntry>> decodeSearchHistory(std::string_view text) {
    auto document = JSONValue::decode(text);
    if (!document) return document.error();
    const auto* array = document->asArray();
    if (!array) return makeError("invalid_history", "the stored value is not an array");
    std::vector<SearchHistoryEntry> entries;
    entries.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        auto entry = readEntry((*array)[i]);
        // Entries already read are discarded with the error, so a caller never mistakes a partial
        // list for the full one.
        if (!entry) return unreadable(i, entry.error().message);
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<SearchHistoryEntry> salvageSearchHistory(std::string_view text) {
    std::vector<SearchHistoryEntry> entries;
    for (std::string_view element : arrayElementTexts(text)) {
        auto value = JSONValue::decode(element);
        // An element can fail as JSON or as an entry; either way only that element is skipped.
        if (!value) continue;
        if (auto entry = readEntry(*value)) entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace qvt
