// FlatMap: a map from text keys to values kept as one vector sorted by key, with the std::map
// interface that JSON objects are used through.
//
//   FlatMap<JSONValue> members{{"state", "opened"}, {"count", 3}};
//   members["title"] = "Draft";                 // inserts in key order
//   if (auto it = members.find("state"); it != members.end()) use(it->second);
//   for (const auto& [key, value] : members) ...  // ascending byte order of the keys, as std::map
//
// A JSON object has a handful of members and is built once, read a few times and written out whole,
// so one allocation per object and contiguous members beat a node per member. The price is the
// vector's: inserting or erasing a member moves the ones after it, and invalidates references and
// iterators into the map, so hold none across an insertion. Lookups take any text without making a
// std::string. A plain value; no thread affinity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace qvt {

template <typename Value>
class FlatMap {
public:
    using key_type = std::string;
    using mapped_type = Value;
    using value_type = std::pair<std::string, Value>;
    using Storage = std::vector<value_type>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;
    using size_type = std::size_t;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> members) : FlatMap(Storage(members)) {}
    template <typename Iterator>
    FlatMap(Iterator first, Iterator last) : FlatMap(Storage(first, last)) {}

    // Adopts members in any order; of members with the same key the last one stays, as a JSON reader
    // keeps the last of repeated keys.
    explicit FlatMap(Storage members) : members_(std::move(members)) { sortKeepingLast(); }

    // Adopts members the caller has already put in ascending key order without repeated keys, as
    // the JSON reader does, so they are not compared again.
    static FlatMap adoptingOrdered(Storage members) {
        FlatMap map;
        map.members_ = std::move(members);
        return map;
    }

    iterator begin() { return members_.begin(); }
    iterator end() { return members_.end(); }
    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }
    const_iterator cbegin() const { return members_.begin(); }
    const_iterator cend() const { return members_.end(); }

    size_type size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    void clear() { members_.clear(); }
    void reserve(size_type count) { members_.reserve(count); }

    iterator lower_bound(std::string_view key) { return begin() + lowerIndex(key); }
    const_iterator lower_bound(std::string_view key) const { return begin() + lowerIndex(key); }

    iterator find(std::string_view key) {
        auto it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    const_iterator find(std::string_view key) const {
        auto it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    bool contains(std::string_view key) const { return find(key) != end(); }
    size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }

    Value& at(std::string_view key) { return checked(find(key))->second; }
    const Value& at(std::string_view key) const { return checked(find(key))->second; }

    Value& operator[](std::string_view key) { return try_emplace(key).first->second; }

    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
        auto it = lower_bound(key);
        if (it != end() && it->first == key) return {it, false};
        it = members_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        return {it, true};
    }
    template <typename V>
    std::pair<iterator, bool> insert_or_assign(std::string_view key, V&& value) {
        auto [it, inserted] = try_emplace(key, std::forward<V>(value));
        if (!inserted) it->second = std::forward<V>(value);
        return {it, inserted};
    }
    template <typename K, typename V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::string_view(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(value_type member) {
        auto it = lower_bound(member.first);
        if (it != end() && it->first == member.first) return {it, false};
        return {members_.insert(it, std::move(member)), true};
    }
    template <typename Iterator>
    void insert(Iterator first, Iterator last) {
        for (; first != last; ++first) insert(value_type(*first));
    }

    size_type erase(std::string_view key) {
        auto it = find(key);
        if (it == end()) return 0;
        members_.erase(it);
        return 1;
    }
    iterator erase(const_iterator position) { return members_.erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return members_.erase(first, last); }

    void swap(FlatMap& other) noexcept { members_.swap(other.members_); }

    friend bool operator==(const FlatMap& a, const FlatMap& b) { return a.members_ == b.members_; }

private:
    size_type lowerIndex(std::string_view key) const {
        auto it =
            std::lower_bound(members_.begin(), members_.end(), key,
                             [](const value_type& member, std::string_view k) { return member.first < k; });
        return size_type(it - members_.begin());
    }

    template <typename Iterator>
    Iterator checked(Iterator it) const {
        if (it == members_.end()) throw std::out_of_range("FlatMap::at: no such key");
        return it;
    }

    void sortKeepingLast() {
        auto before = [](const value_type& a, const value_type& b) { return a.first < b.first; };
        // Members read from one source usually arrive in order already.
        if (std::adjacent_find(members_.begin(), members_.end(), [](const auto& a, const auto& b) {
                return !(a.first < b.first);
            }) == members_.end()) {
            return;
        }
        if (members_.size() <= kInsertionSortLimit) {
            insertionSort(before);
        } else {
            std::stable_sort(members_.begin(), members_.end(), before);
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i + 1 < members_.size() && members_[i].first == members_[i + 1].first) continue;
            if (kept != i) members_[kept] = std::move(members_[i]);
            ++kept;
        }
        members_.erase(members_.begin() + std::ptrdiff_t(kept), members_.end());
    }

    // Stable, and unlike std::stable_sort it needs no scratch allocation for the few members of a
    // typical object.
    static constexpr std::size_t kInsertionSortLimit = 16;
    template <typename Before>
    void insertionSort(Before before) {
        for (std::size_t i = 1; i < members_.size(); ++i) {
            if (!before(members_[i], members_[i - 1])) continue;
            value_type moving = std::move(members_[i]);
            std::size_t j = i;
            for (; j > 0 && before(moving, members_[j - 1]); --j) members_[j] = std::move(members_[j - 1]);
            members_[j] = std::move(moving);
        }
    }

    Storage members_;
};

}  // namespace qvt
