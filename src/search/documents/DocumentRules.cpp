/*
 * Decides which files enter the document list, in what order they stand, and how a typed search is
 * phrased for Spotlight. The path helpers supply the name and extension, the eligibility check
 * weighs extension, size and type, and the metadata conversion runs both over a Spotlight result
 * to give an index record or nothing. No function changes shared state; the extension set is built
 * once and then just read.
 */
#include "search/documents/DocumentRules.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "foundation/encoding/UnicodeText.h"
#include "foundation/encoding/UnicodeWhitespace.h"

namespace qvt {

namespace {

// Built on the first call, which C++ makes thread-safe for a local static. Entries are lower case
// without a dot, so lookups must use the same form.
const std::unordered_set<std::string_view>& excludedExtensions() {
    static const std::unordered_set<std::string_view> extensions{
        "app",   "pkg", "dmg",       "iso",    "zip",       "rar",       "7z",         "tar",
        "gz",    "bz2", "xz",        "mp4",    "mov",       "avi",       "mkv",        "webm",
        "mp3",   "wav", "aiff",      "flac",   "ogg",       "m4a",       "ttf",        "otf",
        "dylib", "so",  "framework", "bundle", "xcarchive", "xcodeproj", "xcworkspace"};
    return extensions;
}

constexpr std::array kExcludedCategories{
    TypeCategory::executable, TypeCategory::directory, TypeCategory::application, TypeCategory::archive,
    TypeCategory::diskImage,  TypeCategory::audio,     TypeCategory::movie,       TypeCategory::video};

// The term ends up inside a single-quoted query literal, so backslashes and quotes are escaped to
// keep it from ending early. Typed wildcards are dropped, leaving only those the query adds
// itself: it's* becomes it\'s.
std::string escapedTerm(std::string_view term) {
    std::string escaped;
    for (char c : term) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\'')
            escaped += "\\'";
        else if (c != '*' && c != '?')
            escaped += c;
    }
    return escaped;
}

}  // namespace

bool isExcludedExtension(std::string_view lowerCaseExtension) {
    return excludedExtensions().contains(lowerCaseExtension);
}

bool isEligibleDocument(std::string_view lowerCaseExtension, const std::optional<std::string>& contentType,
                        std::optional<std::int64_t> fileSize, const FileCatalog& catalog) {
    if (!lowerCaseExtension.empty() && isExcludedExtension(lowerCaseExtension)) return false;
    // The limit is inclusive: a file of exactly 52,428,800 bytes still passes.
    if (fileSize && *fileSize > kMaxDocumentFileSize) return false;
    if (contentType) {
        for (auto category : kExcludedCategories) {
            if (catalog.conforms(*contentType, category)) return false;
        }
    }
    return true;
}

bool isSkippedDirectory(std::string_view name) {
    // Takes a bare folder name, not a path. Lower-casing first lets "DerivedData" match.
    auto lower = lowercased(name);
    return lower == "node_modules" || lower == ".git" || lower == "deriveddata" || lower == ".build";
}

bool indexOrder(const IndexedDocument& a, const IndexedDocument& b) {
    // An absent date is the distant past, before any date a file can carry.
    double dateA = a.modificationDate.value_or(-1e300);
    double dateB = b.modificationDate.value_or(-1e300);
    if (dateA != dateB) return dateA > dateB;
    return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
}

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/a/b/" gives "b" and a bare "b" gives itself. The root "/" keeps its slash above and gives
    // an empty string here.
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string lowerCaseExtension(std::string_view path) {
    auto name = lastPathComponent(path);
    auto dot = name.rfind('.');
    // A leading dot marks a hidden file rather than an extension, and a trailing dot has nothing
    // after it, so ".profile" and "notes." have none. "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return lowercased(std::string_view(name).substr(dot + 1));
}

std::optional<IndexedDocument> documentFromMetadata(const MetadataAttributes& item,
                                                    const FileCatalog& catalog) {
    // An attribute stored with another type than string is treated as absent.
    auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = item.find(name);
        if (it == item.end()) return std::nullopt;
        if (const auto* value = std::get_if<std::string>(&it->second)) return *value;
        return std::nullopt;
    };
    // The path is the one attribute a result cannot do without; the others may be missing.
    auto path = text(kMDItemPath);
    if (!path) return std::nullopt;
    std::optional<double> date;
    if (auto it = item.find(kMDItemFSContentChangeDate); it != item.end()) {
        if (const auto* value = std::get_if<MetadataDate>(&it->second)) date = value->secondsSince1970;
    }
    std::optional<std::int64_t> size;
    if (auto it = item.find(kMDItemFSSize); it != item.end()) {
        if (const auto* value = std::get_if<double>(&it->second)) size = static_cast<std::int64_t>(*value);
    }
    std::optional<std::string> type;
    if (auto identifier = text(kMDItemContentType)) type = catalog.knownType(*identifier);
    if (!isEligibleDocument(lowerCaseExtension(*path), type, size, catalog)) return std::nullopt;
    return IndexedDocument{text(kMDItemFSName).value_or(lastPathComponent(*path)), *path, date};
}

std::string spotlightQueryString(std::string_view key) {
    auto terms = splitOnWhitespace(key);
    if (terms.empty()) return "kMDItemFSName == '*'";
    std::string text;
    // Terms are joined with &&, the three places within a term with ||. For "tax 2023", a file
    // tax.pdf in a folder named 2023 matches, since each term may be found in a different place.
    // Terms after the sixth are ignored.
    for (std::size_t i = 0; i < terms.size() && i < 6; ++i) {
        auto term = escapedTerm(terms[i]);
        if (!text.empty()) text += " && ";
        text += "((kMDItemFSName == '*" + term + "*'cd) || (kMDItemPath == '*" + term +
                "*'cd) || (kMDItemTextContent == '*" + term + "*'cd))";
    }
    return text;
}

}  // namespace qvt
