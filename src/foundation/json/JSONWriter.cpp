#include "foundation/json/JSONWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/encoding/ByteBlocks.h"
#include "foundation/encoding/ScriptLiteral.h"
#include "foundation/encoding/UTF8.h"

namespace qvt {

namespace {

// The ASCII bytes a JSON string literal holds as they are: printable, neither quote nor backslash.
// Inside a script literal the apostrophe needs escaping as well.
template <bool kScript>
constexpr std::array<bool, 256> plainBytes() {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && (!kScript || c != '\'');
    return table;
}

template <bool kScript>
constexpr std::array<bool, 256> kPlain = plainBytes<kScript>();

template <bool kScript>
bool isPlainBlock(bytes::Block block) {
    using bytes::splat;
    // Signed bytes: the test for control characters also catches every byte of a multi-byte character.
    auto special = (block < splat(0x20)) | (block == splat('"')) | (block == splat('\\'));
    if constexpr (kScript) special |= block == splat('\'');
    return !bytes::any(special);
}

// Writes one kind of text; kScript escapes everything it writes for a single-quoted script literal.
template <bool kScript>
class Encoder {
public:
    explicit Encoder(std::string& out) : out_(out) {}

    bool write(const JSONValue& value) {
        switch (value.kind()) {
            case JSONValue::Kind::string: return writeString(*value.asString());
            case JSONValue::Kind::number: return writeNumber(*value.asNumber());
            case JSONValue::Kind::boolean: out_ += *value.asBool() ? "true" : "false"; return true;
            case JSONValue::Kind::object: return writeObject(*value.asObject());
            case JSONValue::Kind::array: return writeArray(*value.asArray());
            case JSONValue::Kind::null: out_ += "null"; return true;
        }
        return false;
    }

    bool writeObject(const JSONValue::Object& object) {
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : object) {
            if (!first) out_ += ',';
            first = false;
            if (!writeString(key)) return false;
            out_ += ':';
            if (!write(member)) return false;
        }
        out_ += '}';
        return true;
    }

    bool writeString(std::string_view s) {
        out_ += '"';
        const char* p = s.data();
        const char* const end = p + s.size();
        const char* run = p;
        while (true) {
            while (end - p >= std::ptrdiff_t(bytes::kBlockSize) &&
                   isPlainBlock<kScript>(bytes::loadBlock(p))) {
                p += bytes::kBlockSize;
            }
            while (p < end && kPlain<kScript>[static_cast<unsigned char>(*p)]) ++p;
            if (p == end) break;
            auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                std::size_t length = utf8SequenceLength(s, std::size_t(p - s.data()));
                if (length == 0) return false;
                if (kScript && length == 3 && c == 0xE2 && p[1] == '\x80' &&
                    (p[2] == '\xA8' || p[2] == '\xA9')) {
                    out_.append(run, std::size_t(p - run));
                    out_ += p[2] == '\xA8' ? "\\u2028" : "\\u2029";
                    run = p + length;
                }
                p += length;
                continue;
            }
            out_.append(run, std::size_t(p - run));
            writeEscape(c);
            run = ++p;
        }
        out_.append(run, std::size_t(end - run));
        out_ += '"';
        return true;
    }

private:
    // The JSON escape of a quote, a backslash or a control character; inside a script literal its
    // backslashes are doubled. An apostrophe needs no JSON escape, only the script literal's.
    void writeEscape(unsigned char c) {
        static constexpr char kHex[] = "0123456789abcdef";
        if (kScript && c == '\'') {
            out_ += "\\'";
            return;
        }
        out_ += kScript ? "\\\\" : "\\";
        switch (c) {
            case '"': out_ += '"'; break;
            case '\\': out_ += kScript ? "\\\\" : "\\"; break;
            case '\b': out_ += 'b'; break;
            case '\f': out_ += 'f'; break;
            case '\n': out_ += 'n'; break;
            case '\r': out_ += 'r'; break;
            case '\t': out_ += 't'; break;
            default:
                out_ += "u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
        }
    }

    bool writeArray(const JSONValue::Array& array) {
        out_ += '[';
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (i) out_ += ',';
            if (!write(array[i])) return false;
        }
        out_ += ']';
        return true;
    }

    bool writeNumber(double number) {
        if (!std::isfinite(number)) return false;
        if (number == 0 && std::signbit(number)) {
            // "-0" would read back as the integer 0; the fraction keeps the sign.
            out_ += "-0.0";
            return true;
        }
        char buffer[32];
        // Whole numbers that a double holds exactly are written as JSON integers ("100000", not the
        // shorter "1e+05"), as readers that want an integer, such as the stored settings'
        // milliseconds, expect.
        constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
        std::to_chars_result written;
        if (std::abs(number) < kExactIntegerLimit && std::trunc(number) == number) {
            written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(number));
        } else {
            written = std::to_chars(buffer, buffer + sizeof buffer, number);
        }
        if (written.ec != std::errc()) return false;
        out_.append(buffer, written.ptr);
        return true;
    }

    std::string& out_;
};

}  // namespace

Error JSONWriter::unwritableError() {
    return makeError("invalid_value", "Value cannot be written as JSON (non-finite number or invalid UTF-8)");
}

bool JSONWriter::value(const JSONValue& value) {
    if (target_ == Target::scriptLiteral) return Encoder<true>(out_).write(value);
    return Encoder<false>(out_).write(value);
}

bool JSONWriter::object(const JSONValue::Object& object) {
    if (target_ == Target::scriptLiteral) return Encoder<true>(out_).writeObject(object);
    return Encoder<false>(out_).writeObject(object);
}

bool JSONWriter::string(std::string_view text) {
    if (target_ == Target::scriptLiteral) return Encoder<true>(out_).writeString(text);
    return Encoder<false>(out_).writeString(text);
}

void JSONWriter::text(std::string_view jsonText) {
    if (target_ == Target::scriptLiteral) {
        appendScriptLiteralEscaped(out_, jsonText);
    } else {
        out_ += jsonText;
    }
}

}  // namespace qvt
