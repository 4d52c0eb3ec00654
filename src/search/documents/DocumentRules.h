// DocumentRules: which files count as the user's documents, how the document list is ordered, and
// the Spotlight query text for a typed search.
//
//   if (isEligibleDocument("pdf", catalog.knownType("com.adobe.pdf"), 1200, catalog)) ...
//   std::stable_sort(docs.begin(), docs.end(), indexOrder);
//   auto text = spotlightQueryString("quarterly report");
//
// Plain functions, safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/encoding/UnicodeWhitespace.h"
#include "platform/FileCatalog.h"
#include "platform/Metadata.h"
#include "search/documents/DocumentSearchHit.h"

namespace qvt {

// One document of the index.
struct IndexedDocument {
    std::string name;
    std::string path;
    std::optional<double> modificationDate;  // seconds since 1970
    bool operator==(const IndexedDocument&) const = default;
};

inline constexpr std::int64_t kMaxDocumentFileSize = 52'428'800;  // 50 MiB

// Extensions (lower case) of files that are never documents: applications, installers, archives,
// media, fonts, libraries and developer bundles.
bool isExcludedExtension(std::string_view lowerCaseExtension);

// A file is a document unless its extension is excluded, it is larger than 50 MiB, or its type is
// an executable, folder, application, archive, disk image, audio, movie or video. A missing type or
// size never excludes.
bool isEligibleDocument(std::string_view lowerCaseExtension, const std::optional<std::string>& contentType,
                        std::optional<std::int64_t> fileSize, const FileCatalog& catalog);

// Folders whose contents are never indexed: dependency and build trees.
bool isSkippedDirectory(std::string_view name);

// Newer first (an absent date is the distant past); equal dates by name, ignoring case.
bool indexOrder(const IndexedDocument& a, const IndexedDocument& b);

// The path's extension, lower-cased ("" when it has none).
std::string lowerCaseExtension(std::string_view path);
// The last component of the path.
std::string lastPathComponent(std::string_view path);

// The document a Spotlight result stands for, when it has a path and is eligible; its name is the
// file-system name, else the path's last component.
std::optional<IndexedDocument> documentFromMetadata(const MetadataAttributes& item,
                                                    const FileCatalog& catalog);

// The Spotlight query text for a normalised query: every one of its first six terms must match the
// file name, the path or the indexed text, case and diacritics ignored.
std::string spotlightQueryString(std::string_view key);

}  // namespace qvt
