/*
 * Pulls the title, body, app and date of a notification out of a binary property list by following
 * object references, without decoding the list as a whole. read() looks up the top-level keys,
 * then takes the text either from a "req" dictionary or by walking a keyed archive with
 * KeyedArchiveTexts over BinaryArchive. Damage and absence are kept apart: an empty optional from
 * read() means the bytes could not be read this way, while an unset field means no usable value
 * was found for it.
 */
#include "notifications/BinaryNotificationPayload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/encoding/BinaryPlistReader.h"
#include "notifications/KeyedArchiveTexts.h"

namespace qvt {

namespace {

using Ref = BinaryPlistReader::Ref;
using Kind = BinaryPlistReader::Kind;

// The keyed-archive reading of a binary list's objects. A damaged object met on the way marks the
// archive broken, and the whole read gives way to the full decode.
class BinaryArchive {
public:
    using Value = Ref;

    explicit BinaryArchive(const BinaryPlistReader& reader) : reader_(reader) {}

    bool isBroken() const { return isBroken_; }

    // The object index a value points to, from a uid or from its written-out form. An empty result
    // means either that the value is no reference or that it is damaged, and isBroken() tells the
    // two apart.
    std::optional<std::int64_t> referenceIndex(Value value) const {
        auto kind = kindOf(value);
        if (kind == Kind::uid) {
            auto uid = reader_.uid(value);
            if (!uid) return broken<std::int64_t>();
            return static_cast<std::int64_t>(*uid);
        }
        if (kind != Kind::dictionary) return std::nullopt;
        // A dictionary of the one key "CF$UID" (repeated keys count once, the last one) is a
        // reference written out as XML writes it.
        auto container = reader_.dictionaryAt(value);
        if (!container) return broken<std::int64_t>();
        if (container->count == 0) return std::nullopt;
        for (std::size_t i = 0; i < container->count; ++i) {
            auto key = reader_.refAt(*container, i);
            if (!key) return broken<std::int64_t>();
            if (!reader_.textEquals(*key, "CF$UID")) return std::nullopt;
        }
        // A dictionary lists its keys first and then the values in the same order, so with a count
        // of 2 the keys are at 0 and 1 and the last value is at 3.
        auto last = reader_.refAt(*container, 2 * container->count - 1);
        if (!last) return broken<std::int64_t>();
        Ref uid = *last;
        if (kindOf(uid) == Kind::integer) {
            auto integer = reader_.integer(uid);
            if (!integer) return broken<std::int64_t>();
            return *integer;
        }
        if (kindOf(uid) == Kind::real) {
            auto number = reader_.real(uid);
            if (!number) return broken<std::int64_t>();
            // The bound stays under the int64 maximum of about 9.22e18, because casting a larger,
            // infinite or NaN double is undefined; 7.9 becomes 7.
            if (std::isfinite(*number) && std::fabs(*number) < 9e18)
                return static_cast<std::int64_t>(*number);
        }
        return std::nullopt;
    }

    bool isString(Value value) const { return kindOf(value) == Kind::string; }

    std::string text(Value value) const {
        auto text = reader_.text(value);
        // Damage gives an empty string, so the walk needs no error path of its own; the flag later
        // makes archiveText() drop the result.
        if (!text) markBroken();
        return text.value_or("");
    }

    // Members in key order; of repeated keys the last counts, as a dictionary keeps it.
    template <class Visit>
    bool forEachMember(Value value, Visit visit) const {
        // False tells the caller that the value was not seen as a dictionary; a visit that stops
        // early still returns true.
        if (kindOf(value) != Kind::dictionary) return false;
        auto container = reader_.dictionaryAt(value);
        if (!container) return markBroken();
        // Archived objects have a handful of members; those stay on the stack.
        constexpr std::size_t kInline = 16;
        std::array<Member, kInline> inlineMembers;
        std::vector<Member> heapMembers;
        Member* members = inlineMembers.data();
        if (container->count > kInline) {
            heapMembers.resize(container->count);
            members = heapMembers.data();
        }
        // UTF-16 keys are decoded into room made once, so the views of earlier ones stay valid.
        std::vector<std::string> decodedKeys;
        for (std::size_t i = 0; i < container->count; ++i) {
            auto key = reader_.refAt(*container, i);
            auto member = reader_.refAt(*container, container->count + i);
            if (!key || !member) return markBroken();
            if (auto ascii = reader_.asciiText(*key)) {
                members[i].key = *ascii;
            } else {
                auto decoded = reader_.text(*key);
                if (!decoded) return markBroken();
                // Growing the vector would move the strings, and short ones can keep their
                // characters inside the object, so earlier views would dangle. At most count keys
                // are decoded, so one reserve is enough.
                if (decodedKeys.empty()) decodedKeys.reserve(container->count);
                members[i].key = decodedKeys.emplace_back(std::move(*decoded));
            }
            members[i].value = *member;
        }
        sortByKey(members, container->count);
        for (std::size_t i = 0; i < container->count; ++i) {
            // Equal keys are adjacent after the sort and still in stored order, so skipping an
            // entry whose successor has the same key leaves the last one: a=1, b=2, a=3 visits a=3
            // and then b=2.
            if (i + 1 < container->count && members[i + 1].key == members[i].key) continue;
            if (!visit(members[i].key, members[i].value)) break;
        }
        return true;
    }

    template <class Visit>
    bool forEachElement(Value value, Visit visit) const {
        if (kindOf(value) != Kind::array) return false;
        auto container = reader_.arrayAt(value);
        if (!container) return markBroken();
        // Elements are looked up one at a time, so damage beyond the point where visit stops goes
        // unnoticed and doesn't fail the read.
        for (std::size_t i = 0; i < container->count; ++i) {
            auto element = reader_.refAt(*container, i);
            if (!element) return markBroken();
            if (!visit(*element)) break;
        }
        return true;
    }

private:
    std::optional<Kind> kindOf(Value value) const {
        auto kind = reader_.kind(value);
        if (!kind) isBroken_ = true;
        return kind;
    }
    template <class T>
    std::optional<T> broken() const {
        isBroken_ = true;
        return std::nullopt;
    }
    // Counts the value as visited, so the walk goes on; the read as a whole then fails.
    bool markBroken() const {
        isBroken_ = true;
        return true;
    }

    struct Member {
        std::string_view key;
        Ref value = 0;
    };

    // A stable sort; insertion sort for the few members of a usual object, which needs no
    // scratch memory.
    static void sortByKey(Member* members, std::size_t count) {
        auto byKey = [](const Member& a, const Member& b) { return a.key < b.key; };
        if (count > 16) {
            std::stable_sort(members, members + count, byKey);
            return;
        }
        for (std::size_t i = 1; i < count; ++i) {
            Member moving = members[i];
            std::size_t j = i;
            // The strict comparison stops at an equal key, so repeated keys keep their order,
            // which forEachMember() relies on to let the last one win.
            for (; j > 0 && byKey(moving, members[j - 1]); --j) members[j] = members[j - 1];
            members[j] = moving;
        }
    }

    const BinaryPlistReader& reader_;
    mutable bool isBroken_ = false;
};

// The last value under each of `keys` in a dictionary; nothing when it is no dictionary of text keys.
template <std::size_t N>
std::optional<std::array<std::optional<Ref>, N>> lastValues(const BinaryPlistReader& reader, Ref dictionary,
                                                            const std::array<const char*, N>& keys) {
    // One damaged entry, or one key that is not a string, fails the whole lookup, even when the
    // wanted keys were already found.
    auto container = reader.dictionaryAt(dictionary);
    if (!container) return std::nullopt;
    std::array<std::optional<Ref>, N> values;
    for (std::size_t i = 0; i < container->count; ++i) {
        auto key = reader.refAt(*container, i);
        auto value = reader.refAt(*container, container->count + i);
        if (!key || !value || reader.kind(*key) != Kind::string) return std::nullopt;
        auto ascii = reader.asciiText(*key);
        // decoded owns the characters that text views below, so it has to live as long as text
        // does.
        auto decoded = ascii ? std::nullopt : reader.text(*key);
        if (!ascii && !decoded) return std::nullopt;
        std::string_view text = ascii ? *ascii : std::string_view(*decoded);
        for (std::size_t k = 0; k < N; ++k) {
            if (text == keys[k]) {
                values[k] = *value;
                break;
            }
        }
    }
    return values;
}

// The first of the candidates that is a string; its text, or nothing. False when one is damaged.
bool firstText(const BinaryPlistReader& reader, std::initializer_list<std::optional<Ref>> candidates,
               std::optional<std::string>& text) {
    // A missing candidate or one of another kind is passed over, but an empty string counts as
    // found and ends the search: with titl "" and title "Hi" the text is "".
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        auto kind = reader.kind(*candidate);
        if (!kind) return false;
        if (*kind != Kind::string) continue;
        text = reader.text(*candidate);
        return text.has_value();
    }
    return true;
}

std::optional<PayloadText> requestText(const BinaryPlistReader& reader, Ref request) {
    // These names index the results, so their order has to match the key array below.
    enum { titl, title, subt, subtitle, body, msg, message };
    auto found = lastValues(reader, request,
                            std::array{"titl", "title", "subt", "subtitle", "body", "msg", "message"});
    if (!found) return std::nullopt;
    const auto& values = *found;
    std::optional<std::string> titleText, subtitleText, bodyText;
    if (!firstText(reader, {values[titl], values[title]}, titleText) ||
        !firstText(reader, {values[subt], values[subtitle]}, subtitleText) ||
        !firstText(reader, {values[body], values[msg], values[message]}, bodyText)) {
        return std::nullopt;
    }
    PayloadText text;
    // The title falls back to the subtitle and then the body, while the body falls back to the
    // subtitle alone. A lone subtitle "A" gives title "A" and body "A"; a lone title "T" leaves
    // the body unset.
    text.title = titleText ? titleText : subtitleText ? subtitleText : bodyText;
    text.body = bodyText ? bodyText : subtitleText;
    return text;
}

// An empty PayloadText means there is no archive text to show, and read() goes on to the other
// fields; an empty optional means damage, and read() gives up.
std::optional<PayloadText> archiveText(const BinaryPlistReader& reader, std::optional<Ref> objects,
                                       std::optional<Ref> top) {
    if (!objects || !top) return PayloadText{};
    auto objectsKind = reader.kind(*objects);
    auto topKind = reader.kind(*top);
    if (!objectsKind || !topKind) return std::nullopt;
    if (*objectsKind != Kind::array || *topKind != Kind::dictionary) return PayloadText{};
    auto objectRefs = reader.array(*objects);
    if (!objectRefs) return std::nullopt;
    BinaryArchive archive(reader);
    KeyedArchiveTexts texts(archive, std::move(*objectRefs));
    bool isWithinBound = texts.visitTop(*top);
    // This comes before the texts are used, because the walk can go on past damage and
    // isWithinBound alone doesn't show it.
    if (archive.isBroken()) return std::nullopt;
    return isWithinBound ? texts.payloadText() : PayloadText{};
}

}  // namespace

std::optional<PayloadFields> BinaryNotificationPayload::read(std::string_view bytes) {
    auto reader = BinaryPlistReader::open(bytes);
    if (!reader) return std::nullopt;
    enum { req, app, date, objects, top };
    auto found = lastValues(*reader, reader->top(), std::array{"req", "app", "date", "$objects", "$top"});
    if (!found) return std::nullopt;
    const auto& values = *found;

    PayloadFields fields;
    std::optional<PayloadText> text;
    // A missing req is given Kind::other, which leads to the archive branch, so an empty
    // requestKind is left to mean damage alone.
    auto requestKind = values[req] ? reader->kind(*values[req]) : std::optional<Kind>(Kind::other);
    if (!requestKind) return std::nullopt;
    if (*requestKind == Kind::dictionary)
        text = requestText(*reader, *values[req]);
    else
        text = archiveText(*reader, values[objects], values[top]);
    if (!text) return std::nullopt;
    fields.text = std::move(*text);

    if (values[app]) {
        auto kind = reader->kind(*values[app]);
        if (!kind) return std::nullopt;
        if (*kind == Kind::string) {
            auto name = reader->text(*values[app]);
            if (!name) return std::nullopt;
            if (!name->empty()) fields.app = std::move(*name);
        }
    }
    if (values[date]) {
        auto kind = reader->kind(*values[date]);
        if (!kind) return std::nullopt;
        // The number is passed on as stored, integer or real, without conversion; a value of
        // another kind leaves date unset and is no error.
        if (*kind == Kind::integer) {
            auto integer = reader->integer(*values[date]);
            if (!integer) return std::nullopt;
            fields.date = PlistValue(*integer);
        } else if (*kind == Kind::real) {
            auto real = reader->real(*values[date]);
            if (!real) return std::nullopt;
            fields.date = PlistValue(*real);
        }
    }
    return fields;
}

}  // namespace qvt
