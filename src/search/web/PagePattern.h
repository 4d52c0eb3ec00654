// PagePattern: one regular expression over result pages, with the platform's engine (ICU), matched
// case-insensitively with "." matching line breaks too.
//
//   static const PagePattern row(R"(<a href="([^"]+)"[^>]*>(.*?)</a>)");
//   row.forEachMatch(page, [&](const PagePattern::Match& m) { use(m.group(1)); return true; });
//
// A pattern that does not compile matches nothing. Each search step is bounded (ICU's time limit),
// so a hostile page cannot hold a worker for long: matching then simply stops. A compiled pattern
// is immutable and may be used from any thread at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

class PagePattern {
public:
    struct Match {
        std::vector<std::optional<std::string>>
            groups;  // 0 is the whole match; nothing for a group not taken

        std::string group(std::size_t index) const {
            return index < groups.size() && groups[index] ? *groups[index] : std::string();
        }
    };

    explicit PagePattern(std::string_view pattern);
    ~PagePattern();
    PagePattern(const PagePattern&) = delete;
    PagePattern& operator=(const PagePattern&) = delete;

    bool isValid() const { return pattern_ != nullptr; }

    // Calls `onMatch` for each match in document order until it returns false.
    void forEachMatch(std::string_view text, const std::function<bool(const Match&)>& onMatch) const;

    // Group `group` of the first match, or nothing.
    std::optional<std::string> firstGroup(std::string_view text, std::size_t group) const;

    // Every match replaced by `replacement` (taken literally).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> pattern_;
};

}  // namespace qvt
