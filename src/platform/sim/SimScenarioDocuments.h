// SimScenarioDocuments: the user's documents of a scenario file, written to the simulated disk and
// entered into the simulated file index, and the file-index entries of installed applications.
//
//   "documents": [{"path": "Documents/Quarterly Report.pdf", "hoursAgo": 3}]
//
// A document's path is relative to the home folder and may not leave it; "hoursAgo" (a number, 0
// when left out) sets how long ago it was last changed, "contentType" its type (by default
// "public.data"). Thread affinity: none; plain values and functions.
#pragma once

#include <simdjson.h>

#include <string>
#include <vector>

#include "platform/Result.h"

namespace qvt::sim {

class SimMac;

struct ScenarioDocument {
    std::string path;  // relative to the home folder
    double hoursAgo = 0;
    std::string contentType = "public.data";
    bool operator==(const ScenarioDocument&) const = default;
};

Result<std::vector<ScenarioDocument>> readScenarioDocuments(simdjson::dom::element value);

// Writes each document under the home folder and enters it into the file index.
Result<void> applyScenarioDocuments(const std::vector<ScenarioDocument>& documents, SimMac& mac);

// Enters an installed application bundle into the file index, as the platform indexes applications.
void indexScenarioApplication(SimMac& mac, const std::string& name, const std::string& bundleIdentifier,
                              const std::string& bundlePath);

}  // namespace qvt::sim
