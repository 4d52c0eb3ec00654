// JSONWriter: writes compact JSON text onto the end of a string, either as it is or already escaped
// for the inside of a single-quoted script literal, so that a bridge message can be written straight
// into its delivery script in one pass.
//
//   std::string script = "f('";
//   JSONWriter writer(script, JSONWriter::Target::scriptLiteral);
//   writer.text("{\"result\":");
//   if (!writer.object(result)) discard(script);
//   writer.text("}");
//   script += "')";
//
// The text written for a value is JSONValue::encode's, byte for byte; with Target::scriptLiteral
// it is that text passed through appendScriptLiteralEscaped. Objects are written in key order,
// whole numbers below 2^53 as integers, -0 as "-0.0", other numbers in their shortest form that
// reads back to the same double. A write returns false for a number that is not finite or a text
// that is not UTF-8; `out` then holds a partial text that the caller discards. A plain helper; no
// thread affinity.
#pragma once

#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "platform/Result.h"

namespace qvt {

class JSONWriter {
public:
    enum class Target { json, scriptLiteral };

    explicit JSONWriter(std::string& out, Target target = Target::json) : out_(out), target_(target) {}

    // The error of a write that returned false (code "invalid_value").
    static Error unwritableError();

    bool value(const JSONValue& value);
    bool object(const JSONValue::Object& object);
    // A JSON string literal, quotes included.
    bool string(std::string_view text);
    // JSON text the caller has made (punctuation, member names); escaped for the target.
    void text(std::string_view jsonText);

private:
    std::string& out_;
    Target target_;
};

}  // namespace qvt
