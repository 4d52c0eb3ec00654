// JSONValue decoding and encoding of a realistic taskbar payload and of a small request, beside
// simdjson's own DOM parse of the same text, which is the floor JSONValue::decode builds on, alone
// and followed by a read of every value; and the decoding of the eight small requests the web
// application sends most, one after the other (time per round of eight), beside simdjson's parse
// of the same eight.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "TaskbarPayload.h"
#include "foundation/json/JSONValue.h"

namespace {

using qvt::JSONValue;

std::string textFor(int which) {
    return which == 0 ? qvt::bench::taskbarItemsText() : qvt::bench::smallRequestText();
}
const char* labelFor(int which) {
    return which == 0 ? "taskbar 50 windows" : "small request";
}

void JSONValueDecode(benchmark::State& state) {
    const std::string text = textFor(int(state.range(0)));
    for (auto _ : state) {
        auto value = JSONValue::decode(text);
        if (!value) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(labelFor(int(state.range(0))) + std::string(", ") + std::to_string(text.size()) +
                   " bytes");
}

// Reads every value of a parsed document once, as any consumer of the whole document must.
std::size_t walk(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
        case element_type::STRING: return element.get_string().value_unsafe().size();
        case element_type::INT64: return std::size_t(element.get_int64().value_unsafe());
        case element_type::UINT64: return std::size_t(element.get_uint64().value_unsafe());
        case element_type::DOUBLE: return std::size_t(element.get_double().value_unsafe());
        case element_type::BOOL: return element.get_bool().value_unsafe() ? 1 : 0;
        case element_type::NULL_VALUE: return 0;
        case element_type::OBJECT: {
            std::size_t sum = 0;
            simdjson::dom::object members = element.get_object().value_unsafe();
            for (auto field : members) sum += field.key.size() + walk(field.value);
            return sum;
        }
        case element_type::ARRAY: {
            std::size_t sum = 0;
            simdjson::dom::array items = element.get_array().value_unsafe();
            for (auto item : items) sum += walk(item);
            return sum;
        }
    }
    return 0;
}

// simdjson alone: the copy and the parse, and with `walkValues` the read of every value that
// JSONValue::decode's conversion also does.
void simdjsonDOM(benchmark::State& state, bool walkValues) {
    const std::string text = textFor(int(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // The parser copies the text into the padded buffer it keeps, as in JSONValue::decode.
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(root);
        if (walkValues) benchmark::DoNotOptimize(walk(root));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(labelFor(int(state.range(0))));
}

void SimdjsonDOMParse(benchmark::State& state) {
    simdjsonDOM(state, false);
}

void SimdjsonDOMParseAndWalk(benchmark::State& state) {
    simdjsonDOM(state, true);
}

void JSONValueEncode(benchmark::State& state) {
    const std::string text = textFor(int(state.range(0)));
    const JSONValue value = *JSONValue::decode(text);
    for (auto _ : state) {
        auto encoded = value.encode();
        if (!encoded) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(labelFor(int(state.range(0))));
}

void JSONValueDecodeTypicalRequests(benchmark::State& state) {
    const auto texts = qvt::bench::typicalRequestTexts();
    for (auto _ : state) {
        for (const auto& text : texts) {
            auto value = JSONValue::decode(text);
            if (!value) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(texts.size()));
}

void SimdjsonDOMParseTypicalRequests(benchmark::State& state) {
    const auto texts = qvt::bench::typicalRequestTexts();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        for (const auto& text : texts) {
            simdjson::dom::element root;
            if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) {
                state.SkipWithError("parse failed");
            }
            benchmark::DoNotOptimize(root);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(texts.size()));
}

}  // namespace

BENCHMARK(JSONValueDecodeTypicalRequests);
BENCHMARK(SimdjsonDOMParseTypicalRequests);
BENCHMARK(JSONValueDecode)->Arg(0)->Arg(1);
BENCHMARK(SimdjsonDOMParse)->Arg(0)->Arg(1);
BENCHMARK(SimdjsonDOMParseAndWalk)->Arg(0)->Arg(1);
BENCHMARK(JSONValueEncode)->Arg(0)->Arg(1);
