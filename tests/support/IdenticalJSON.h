// Sameness of two JSON values down to the bits: the same kinds, numbers with the same bits (so 0
// and -0 differ), strings and keys with the same bytes, members in the same order. Stricter than
// JSONValue's operator==, which compares strings by canonical equivalence and numbers by value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "foundation/json/JSONValue.h"

namespace qvt {

inline bool identicalJSON(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::string: return *a.asString() == *b.asString();
        case JSONValue::Kind::number:
            return std::bit_cast<std::uint64_t>(*a.asNumber()) == std::bit_cast<std::uint64_t>(*b.asNumber());
        case JSONValue::Kind::boolean: return *a.asBool() == *b.asBool();
        case JSONValue::Kind::null: return true;
        case JSONValue::Kind::array: {
            const auto& left = *a.asArray();
            const auto& right = *b.asArray();
            if (left.size() != right.size()) return false;
            for (std::size_t i = 0; i < left.size(); ++i) {
                if (!identicalJSON(left[i], right[i])) return false;
            }
            return true;
        }
        case JSONValue::Kind::object: {
            const auto& left = *a.asObject();
            const auto& right = *b.asObject();
            if (left.size() != right.size()) return false;
            for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
                if (l->first != r->first || !identicalJSON(l->second, r->second)) return false;
            }
            return true;
        }
    }
    return false;
}

}  // namespace qvt
