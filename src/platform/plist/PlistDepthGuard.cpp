#include "platform/plist/PlistDepthGuard.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qvt {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// libplist copies a shared object at every reference, so a list of a few shared arrays can expand
// into more nodes than memory holds. No real preference file or Info.plist comes near this.
constexpr std::uint64_t kMaxExpandedNodes = 4 * 1024 * 1024;

Error malformed(std::string_view why) {
    return makeError("invalid_plist", "Property list is malformed: " + std::string(why));
}
Error tooDeep(int maxDepth) {
    return makeError("too_deep", "Property list nests deeper than " + std::to_string(maxDepth) + " levels");
}

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Writers use as few bytes as the largest offset or reference needs: a list past 64 KiB has
// three-byte offsets.
bool isValidWidth(unsigned width) {
    return width >= 1 && width <= 8;
}

// The object table of a binary list, read from its trailer, with every bound checked once.
class BinaryObjects {
public:
    struct Container {
        std::uint64_t refsStart = 0;
        std::uint64_t refCount = 0;
        bool isDictionary = false;

        bool isKeyAt(std::uint64_t index) const { return isDictionary && index < refCount / 2; }
    };

    static Result<BinaryObjects> open(std::string_view bytes) {
        if (bytes.size() < kBinaryMagic.size() + kTrailerSize) return malformed("too short");
        BinaryObjects objects(bytes);
        std::size_t trailer = bytes.size() - kTrailerSize;
        objects.offsetWidth_ = static_cast<unsigned char>(bytes[trailer + 6]);
        objects.refWidth_ = static_cast<unsigned char>(bytes[trailer + 7]);
        objects.count_ = readBigEndian(bytes, trailer + 8, 8);
        objects.top_ = readBigEndian(bytes, trailer + 16, 8);
        objects.tableStart_ = readBigEndian(bytes, trailer + 24, 8);
        if (!isValidWidth(objects.offsetWidth_) || !isValidWidth(objects.refWidth_))
            return malformed("bad widths");
        if (objects.count_ == 0 || objects.top_ >= objects.count_) return malformed("bad object count");
        if (objects.tableStart_ < kBinaryMagic.size() || objects.tableStart_ > trailer ||
            objects.count_ > (trailer - objects.tableStart_) / objects.offsetWidth_) {
            return malformed("bad offset table");
        }
        return objects;
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t top() const { return top_; }

    // The reference at `index` among the container's references.
    Result<std::uint64_t> reference(const Container& container, std::uint64_t index) const {
        std::uint64_t ref = readBigEndian(bytes_, container.refsStart + index * refWidth_, refWidth_);
        if (ref >= count_) return malformed("reference out of range");
        return ref;
    }

    // The references of an array, set or dictionary; nothing for any other object.
    Result<std::optional<Container>> containerAt(std::uint64_t object) const {
        auto offset = objectOffset(object);
        if (!offset) return offset.error();
        unsigned type = static_cast<unsigned char>(bytes_[*offset]) >> 4;
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD) return std::optional<Container>();
        auto length = lengthAt(*offset);
        if (!length) return length.error();
        auto [count, cursor] = *length;
        std::uint64_t refCount = type == 0xD ? count * 2 : count;
        if (count > tableStart_ || refCount > (tableStart_ - cursor) / refWidth_) {
            return malformed("references past the object table");
        }
        return std::optional<Container>(Container{cursor, refCount, type == 0xD});
    }

    // A dictionary key must be ASCII or UTF-16 text without NUL: libplist aborts the process when
    // asked for the text of any other key.
    Result<void> checkKey(std::uint64_t object) const {
        auto offset = objectOffset(object);
        if (!offset) return offset.error();
        unsigned type = static_cast<unsigned char>(bytes_[*offset]) >> 4;
        if (type != 0x5 && type != 0x6) return malformed("dictionary key is not text");
        auto length = lengthAt(*offset);
        if (!length) return length.error();
        auto [count, start] = *length;
        std::uint64_t width = type == 0x6 ? 2 : 1;
        if (count > (tableStart_ - start) / width) return malformed("key past the object table");
        for (std::uint64_t i = 0; i < count; ++i) {
            if (readBigEndian(bytes_, start + i * width, static_cast<unsigned>(width)) == 0) {
                return malformed("dictionary key holds NUL");
            }
        }
        return {};
    }

private:
    explicit BinaryObjects(std::string_view bytes) : bytes_(bytes) {}

    // Where the object starts, checked to lie between the header and the offset table.
    Result<std::uint64_t> objectOffset(std::uint64_t object) const {
        std::uint64_t offset = readBigEndian(bytes_, tableStart_ + object * offsetWidth_, offsetWidth_);
        if (offset < kBinaryMagic.size() || offset >= tableStart_)
            return malformed("object offset out of range");
        return offset;
    }

    // The element count of the object at `offset` and where its contents start: the marker's low
    // nibble, or an integer object after the marker when the nibble is 0xF.
    Result<std::pair<std::uint64_t, std::uint64_t>> lengthAt(std::uint64_t offset) const {
        std::uint64_t count = static_cast<unsigned char>(bytes_[offset]) & 0x0F;
        std::uint64_t cursor = offset + 1;
        if (count != 0x0F) return std::pair{count, cursor};
        if (cursor >= tableStart_) return malformed("truncated count");
        auto intMarker = static_cast<unsigned char>(bytes_[cursor]);
        unsigned width = 1u << (intMarker & 0x0F);
        if ((intMarker >> 4) != 0x1 || width > 8 || cursor + 1 + width > tableStart_)
            return malformed("bad count");
        return std::pair{readBigEndian(bytes_, cursor + 1, width), cursor + 1 + width};
    }

    std::string_view bytes_;
    unsigned offsetWidth_ = 0;
    unsigned refWidth_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableStart_ = 0;
};

struct ObjectFacts {
    static constexpr int kUnvisited = -2;
    static constexpr int kOnPath = -1;
    int height = kUnvisited;  // containers on the longest path down from here, this one included
    std::uint64_t expandedNodes = 0;
    bool isCheckedKey = false;
};

struct Frame {
    std::uint64_t object;
    BinaryObjects::Container container;
    std::uint64_t next = 0;
    int tallestChild = 0;
    std::uint64_t nodes = 1;
};

}  // namespace

Result<void> PlistDepthGuard::check(std::string_view bytes, int maxDepth) {
    if (bytes.substr(0, 6) == "bplist") return checkBinary(bytes, maxDepth);
    return checkXml(bytes, maxDepth);
}

Result<void> PlistDepthGuard::checkBinary(std::string_view bytes, int maxDepth) {
    if (bytes.substr(0, kBinaryMagic.size()) != kBinaryMagic) return malformed("unsupported binary version");
    auto opened = BinaryObjects::open(bytes);
    if (!opened) return opened.error();
    const BinaryObjects& objects = *opened;
    std::vector<ObjectFacts> facts(objects.count());
    // Each container's references are read once; a legitimate writer gives each its own bytes,
    // so reading more references than there are bytes means overlapping, crafted objects.
    std::uint64_t referenceBudget = bytes.size();
    std::vector<Frame> path;

    auto enter = [&](std::uint64_t object) -> Result<bool> {
        auto container = objects.containerAt(object);
        if (!container) return container.error();
        if (!*container) {
            facts[object].height = 0;
            facts[object].expandedNodes = 1;
            return false;
        }
        if (static_cast<int>(path.size()) >= maxDepth) return tooDeep(maxDepth);
        facts[object].height = ObjectFacts::kOnPath;
        path.push_back(Frame{object, **container});
        return true;
    };

    auto entered = enter(objects.top());
    if (!entered) return entered.error();
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next < frame.container.refCount) {
            if (referenceBudget-- == 0) return malformed("overlapping objects");
            bool isKey = frame.container.isKeyAt(frame.next);
            auto child = objects.reference(frame.container, frame.next++);
            if (!child) return child.error();
            ObjectFacts& known = facts[*child];
            if (isKey && !known.isCheckedKey) {
                QVT_TRY(objects.checkKey(*child));
                known.isCheckedKey = true;
            }
            if (known.height == ObjectFacts::kOnPath) return malformed("reference cycle");
            if (known.height == ObjectFacts::kUnvisited) {
                auto isContainer = enter(*child);
                if (!isContainer) return isContainer.error();
                if (*isContainer) continue;
            }
            Frame& parent = path.back();
            parent.tallestChild = std::max(parent.tallestChild, facts[*child].height);
            parent.nodes = std::min(parent.nodes + facts[*child].expandedNodes, kMaxExpandedNodes + 1);
            continue;
        }
        Frame done = frame;
        path.pop_back();
        facts[done.object].height = done.tallestChild + 1;
        facts[done.object].expandedNodes = done.nodes;
        if (done.nodes > kMaxExpandedNodes) return malformed("shared objects expand too far");
        if (!path.empty()) {
            Frame& parent = path.back();
            parent.tallestChild = std::max(parent.tallestChild, done.tallestChild + 1);
            parent.nodes = std::min(parent.nodes + done.nodes, kMaxExpandedNodes + 1);
        }
    }
    return {};
}

namespace {

bool startsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// The container element named at `at` ("array" or "dict"), when the name ends there.
bool namesContainer(std::string_view text, std::size_t at) {
    for (std::string_view name : {std::string_view("array"), std::string_view("dict")}) {
        if (!startsWithAt(text, at, name)) continue;
        std::size_t end = at + name.size();
        if (end >= text.size()) return true;
        char next = text[end];
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n')
            return true;
    }
    return false;
}

}  // namespace

Result<void> PlistDepthGuard::checkXml(std::string_view text, int maxDepth) {
    // Markup that may hold a '<' of its own is skipped whole; the count errs towards deeper, never
    // shallower, than what a parser would build.
    static constexpr std::pair<std::string_view, std::string_view> kSkipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    int depth = 0;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        bool skipped = false;
        for (const auto& [open, close] : kSkipped) {
            if (!startsWithAt(text, at, open)) continue;
            std::size_t end = text.find(close, at + open.size());
            if (end == std::string_view::npos) return {};
            at = end + close.size();
            skipped = true;
            break;
        }
        if (!skipped) {
            if (text.size() > at + 1 && text[at + 1] == '/') {
                if (namesContainer(text, at + 2) && depth > 0) --depth;
            } else if (namesContainer(text, at + 1)) {
                std::size_t end = text.find('>', at);
                bool selfClosing = end != std::string_view::npos && text[end - 1] == '/';
                if (!selfClosing && ++depth > maxDepth) return tooDeep(maxDepth);
            }
            ++at;
        }
        at = text.find('<', at);
    }
    return {};
}

}  // namespace qvt
