// InputSourceNaming: the rules that name and order keyboard input sources for the language
// indicator.
//
//   InputSourceNaming naming("en");
//   auto source = naming.makeSource(record);          // none for a source without id, or disabled
//   naming.sort(sources);                            // by name, then id
//
// Names come from the source's first language, in the given locale ("en" gives "English"), else
// from the source's own localised name; the short name is an upper-case label of up to four
// characters (EN, ABC, HIRA). Thread affinity: none; an InputSourceNaming is used by one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "services/input/LanguageInputSource.h"

namespace qvt {

class InputSourceNaming {
public:
    // `localeIdentifier`: the user's locale (BCP 47 or POSIX form: "de", "en_US.UTF-8").
    explicit InputSourceNaming(const std::string& localeIdentifier);
    ~InputSourceNaming();
    InputSourceNaming(const InputSourceNaming&) = delete;
    InputSourceNaming& operator=(const InputSourceNaming&) = delete;

    std::optional<LanguageInputSource> makeSource(const InputSourceRecord& record) const;
    // By name, compared case-insensitively in the locale's order; equal names by id.
    void sort(std::vector<LanguageInputSource>& sources) const;
    // The language's name in the locale, or none when the locale has no name for it.
    std::optional<std::string> languageName(const std::string& languageCode) const;

    // The short label from the first language, else the localised name ("??" when nothing fits).
    static std::string shortName(const std::optional<std::string>& firstLanguage,
                                 const std::string& localizedName);
    // The id's last dotted piece when it has one to four characters, else a label from `detail`.
    static std::optional<std::string> shortDetail(const std::string& id,
                                                  const std::optional<std::string>& detail);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvt
