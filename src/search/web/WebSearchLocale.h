// WebSearchLocale: the user's languages, as the result-page requests ask the engines for them.
//
//   WebSearchLocale locale = WebSearchLocale::fromEnvironment(runtime);
//   // LANGUAGE=en_GB:de -> preferredLanguages {"en-GB", "de"}, languageCode "en"
//
// A plain value; no thread affinity.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qvt {

class Runtime;

struct WebSearchLocale {
    std::vector<std::string> preferredLanguages;  // language tags, most preferred first ("en-GB")
    std::optional<std::string> languageCode;      // of the current locale ("en")

    // The user's languages from the environment ("LANGUAGE", else "LANG"; "C" and "POSIX" name none).
    static WebSearchLocale fromEnvironment(const Runtime& runtime);
};

}  // namespace qvt
