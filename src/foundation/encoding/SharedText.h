// SharedText: an immutable text that its copies share instead of duplicating; for large texts
// handed to many values, such as an application's icon as base64 on each of its notifications.
//
//   SharedText icon(encodeIcon(path));       // made once
//   item.iconBase64 = icon;                  // every copy refers to the same bytes
//   JSONValue(icon.str());                   // read as a std::string
//
// Compares by content, like the std::string it stands for. Copies may be used and dropped on any
// thread; the text itself never changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qvt {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text)  // NOLINT: implicit, as a string is this text
        : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT

    const std::string& str() const { return text_ ? *text_ : none(); }
    operator const std::string&() const { return str(); }  // NOLINT
    operator std::string_view() const { return str(); }    // NOLINT
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

private:
    static const std::string& none() {
        static const std::string none;
        return none;
    }

    std::shared_ptr<const std::string> text_;
};

}  // namespace qvt
