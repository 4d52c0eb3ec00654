/*
 * Turns the "documents" section into plain values, then into files under the simulated home folder
 * with matching entries in the file index. Reading touches no simulated state and stops at the
 * first bad item, so a rejected section leaves the Mac unchanged. Applying relies on the path
 * check made while reading, since it joins each path to the home folder without looking at it
 * again. Application bundles enter the same index through a separate function that adds only the
 * entry and writes no file.
 */
#include "platform/sim/SimScenarioDocuments.h"

#include <filesystem>

#include "platform/sim/SimMac.h"

namespace qvt::sim {

namespace {

using simdjson::dom::element;

// Puts the key path before the reason, as in "Scenario documents[2].path: must be a path inside
// the home folder, relative to it", so the message leads to the offending entry.
Error invalid(const std::string& path, const std::string& why) {
    return makeError("invalid_scenario", "Scenario " + path + ": " + why);
}

// A relative path that stays inside the folder it is relative to.
bool isContainedRelativePath(const std::string& text) {
    // The test works on the text alone and does not look at the disk, so the file need not exist
    // yet.
    std::filesystem::path path(text);
    if (text.empty() || path.is_absolute()) return false;
    // Normalising first resolves the ".." parts that stay inside: "a/../b" becomes "b" and passes,
    // while "a/../../b" becomes "../b" and is refused.
    for (const auto& part : path.lexically_normal()) {
        if (part == "..") return false;
    }
    // A path ending in a slash, such as "Documents/", has no file name and is refused, because a
    // document is written as a file.
    return path.has_filename();
}

// Keys may come in any order, and a repeated key overwrites the earlier value. The unsafe getters
// are sound only because each one follows a check of the same type.
Result<ScenarioDocument> readDocument(element item, const std::string& at) {
    if (!item.is_object()) return invalid(at, "must be an object");
    ScenarioDocument document;
    simdjson::dom::object members = item.get_object().value_unsafe();
    for (auto field : members) {
        std::string key(field.key);
        if (key == "path" && field.value.is_string()) {
            document.path = std::string(field.value.get_string().value_unsafe());
        } else if (key == "contentType" && field.value.is_string()) {
            document.contentType = std::string(field.value.get_string().value_unsafe());
        } else if (key == "hoursAgo" && field.value.is_number()) {
            // Whole numbers count as numbers too and are converted, so 2 and 2.5 are both
            // accepted.
            document.hoursAgo = field.value.get_double().value_unsafe();
        } else {
            // A known key with a value of the wrong type also ends up here, which is why the
            // message names both causes.
            return invalid(at + "." + key, "unknown key or wrong type");
        }
    }
    // Checked after the loop so that a missing "path", still empty at this point, is refused by
    // the same test.
    if (!isContainedRelativePath(document.path)) {
        return invalid(at + ".path", "must be a path inside the home folder, relative to it");
    }
    return document;
}

}  // namespace

Result<std::vector<ScenarioDocument>> readScenarioDocuments(element value) {
    if (!value.is_array()) return invalid("documents", "must be an array");
    std::vector<ScenarioDocument> documents;
    simdjson::dom::array items = value.get_array().value_unsafe();
    for (element item : items) {
        // The list grows by one for each accepted item and the first failure returns, so its size
        // is the index of the item being read.
        auto document = readDocument(item, "documents[" + std::to_string(documents.size()) + "]");
        if (!document) return document.error();
        documents.push_back(std::move(*document));
    }
    return documents;
}

// Documents are handled in list order, and those written before a failure stay in place: nothing
// is rolled back.
Result<void> applyScenarioDocuments(const std::vector<ScenarioDocument>& documents, SimMac& mac) {
    const std::string home = mac.files.homeDirectory();
    for (const auto& document : documents) {
        const std::string path = home + "/" + document.path;
        // The file is written before its index entry is added, so a failed write does not leave an
        // entry for a file that is missing.
        QVT_TRY(mac.files.writeFile(path, "A document of the simulated desktop.\n"));
        // The change date is counted back from the simulated clock in seconds: 26 hours ago is 26
        // * 3600 = 93600 seconds before now. The type tree holds the document's own type and the
        // general "public.item", so a search for either can match.
        mac.metadata.addItem({
            {kMDItemPath, path},
            {kMDItemFSName, std::filesystem::path(path).filename().string()},
            {kMDItemFSContentChangeDate,
             MetadataDate{mac.runtime.wallClockNow() - document.hoursAgo * 3600.0}},
            {kMDItemContentType, document.contentType},
            {kMDItemContentTypeTree, std::vector<std::string>{document.contentType, "public.item"}},
            {kMDItemFSSize, 38.0},
        });
    }
    return {};
}

void indexScenarioApplication(SimMac& mac, const std::string& name, const std::string& bundleIdentifier,
                              const std::string& bundlePath) {
    // The file name carries the ".app" ending while the display name does not: "Safari.app" is
    // shown as "Safari". The path is taken as given, so the caller must pass the place where the
    // bundle really lies.
    mac.metadata.addItem({
        {kMDItemPath, bundlePath},
        {kMDItemFSName, name + ".app"},
        {kMDItemDisplayName, name},
        {kMDItemCFBundleIdentifier, bundleIdentifier},
        {kMDItemContentType, std::string("com.apple.application-bundle")},
        {kMDItemContentTypeTree,
         std::vector<std::string>{"com.apple.application-bundle", "com.apple.application", "public.item"}},
    });
}

}  // namespace qvt::sim
