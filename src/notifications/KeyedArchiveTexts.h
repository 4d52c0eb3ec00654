// KeyedArchiveTexts: the title and body texts of an NSKeyedArchiver archive, found while its
// references are followed, without building the resolved archive.
//
//   KeyedArchiveTexts<PlistValueArchive> texts(archive, objects);
//   if (texts.visitTop(topMembers)) text = texts.payloadText();
//
// The archive is walked as the platform's unarchiver resolves it: members of a dictionary in key
// order, each reference resolved once into a shared table (a reference back to an object still
// being resolved reads as null), and every use of a resolved object counted against
// NotificationPayload::kMaxResolvedValues by its size. A sought key's first non-empty text in that
// order wins. `Document` reads values of one representation:
//   using Value;                                              // a value of the archive
//   std::optional<std::int64_t> referenceIndex(Value) const;  // {"CF$UID": n} or a UID object
//   bool isString(Value) const; std::string text(Value) const;
//   template <class F> bool forEachMember(Value, F) const;    // F(std::string_view key, Value) in key
//                                                             // order; false when not a dictionary
//   template <class F> bool forEachElement(Value, F) const;   // false when not an array
// Thread affinity: none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notifications/NotificationPayload.h"

namespace qvt {

template <class Document>
class KeyedArchiveTexts {
public:
    using Value = typename Document::Value;

    KeyedArchiveTexts(const Document& document, std::vector<Value> objects)
        : document_(document), objects_(std::move(objects)), table_(objects_.size()) {}

    // Resolves each member of "$top" in key order. False when the archive expands past the bound.
    bool visitTop(Value top) {
        bool isWithinBound = true;
        document_.forEachMember(top, [this, &isWithinBound](std::string_view key, Value member) {
            auto outcome = resolve(member, 0);
            if (!outcome) return isWithinBound = false;
            note(key, *outcome);
            return true;
        });
        return isWithinBound;
    }

    PayloadText payloadText() const {
        PayloadText text;
        text.body = first(kTitleKeys.size(), kBodyKeys.size());
        text.title = first(0, kTitleKeys.size());
        if (!text.title) text.title = text.body;
        return text;
    }

private:
    static constexpr std::array<const char*, 3> kTitleKeys = {"title", "alertTitle", "titl"};
    static constexpr std::array<const char*, 5> kBodyKeys = {"body", "alertBody", "alertBodyText", "msg",
                                                             "message"};
    static constexpr int kMaxDepth = 512;

    // What a value resolved to, as far as the texts care: the string it stands for, if it is one.
    struct Outcome {
        std::optional<Value> string;
    };
    struct Resolved {
        Outcome outcome;
        std::size_t size = 1;  // the values it is made of, counted against the bound on every use
    };

    static constexpr std::size_t kSoughtCount = kTitleKeys.size() + kBodyKeys.size();

    // The key's place among the title keys and then the body keys.
    static std::optional<std::size_t> soughtIndex(std::string_view key) {
        for (std::size_t i = 0; i < kTitleKeys.size(); ++i)
            if (key == kTitleKeys[i]) return i;
        for (std::size_t i = 0; i < kBodyKeys.size(); ++i)
            if (key == kBodyKeys[i]) return kTitleKeys.size() + i;
        return std::nullopt;
    }

    void note(std::string_view key, const Outcome& outcome) {
        if (!outcome.string) return;
        auto index = soughtIndex(key);
        if (!index || found_[*index]) return;
        std::string text = document_.text(*outcome.string);
        if (!text.empty()) found_[*index] = std::move(text);
    }

    // The first text found under the `count` sought keys from `from` on.
    std::optional<std::string> first(std::size_t from, std::size_t count) const {
        for (std::size_t i = from; i < from + count; ++i)
            if (found_[i]) return found_[i];
        return std::nullopt;
    }

    std::optional<Outcome> resolve(Value value, int depth) {
        if (++made_ > NotificationPayload::kMaxResolvedValues || depth > kMaxDepth) return std::nullopt;
        if (auto index = document_.referenceIndex(value)) return resolveReference(*index, depth);
        if (document_.isString(value)) return Outcome{value};
        bool isWithinBound = true;
        auto visitMember = [this, depth, &isWithinBound](std::string_view key, Value member) {
            auto outcome = resolve(member, depth + 1);
            if (!outcome) return isWithinBound = false;
            note(key, *outcome);
            return true;
        };
        auto visitElement = [this, depth, &isWithinBound](Value element) {
            if (!resolve(element, depth + 1)) return isWithinBound = false;
            return true;
        };
        if (!document_.forEachMember(value, visitMember)) document_.forEachElement(value, visitElement);
        if (!isWithinBound) return std::nullopt;
        return Outcome{};
    }

    std::optional<Outcome> resolveReference(std::int64_t index, int depth) {
        // A reference past the objects is null, and counts as one value when used again.
        if (index < 0 || static_cast<std::uint64_t>(index) >= objects_.size()) {
            if (!missing_.insert(index).second && ++made_ > NotificationPayload::kMaxResolvedValues)
                return std::nullopt;
            return Outcome{};
        }
        auto& entry = table_[static_cast<std::size_t>(index)];
        if (entry) {
            made_ += entry->size;
            if (made_ > NotificationPayload::kMaxResolvedValues) return std::nullopt;
            return entry->outcome;
        }
        // Null stands in while the object resolves, so a reference back to it ends there.
        entry = Resolved{};
        std::size_t before = made_;
        auto outcome = resolve(objects_[static_cast<std::size_t>(index)], depth + 1);
        if (!outcome) return std::nullopt;
        table_[static_cast<std::size_t>(index)] = Resolved{*outcome, made_ - before};
        return outcome;
    }

    const Document& document_;
    std::vector<Value> objects_;
    // Each object's resolution by its index; nothing before it is first used.
    std::vector<std::optional<Resolved>> table_;
    std::set<std::int64_t> missing_;
    // The first non-empty text under each sought key.
    std::array<std::optional<std::string>, kSoughtCount> found_;
    std::size_t made_ = 0;
};

}  // namespace qvt
