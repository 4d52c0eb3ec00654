// JSONValue decoding and encoding of a realistic taskbar payload and of a small request, beside
// simdjson's own DOM parse of the same text, which is the floor JSONValue::decode builds on.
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

void SimdjsonDOMParse(benchmark::State& state) {
    const std::string text = textFor(int(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // A fresh padded copy each time, as JSONValue::decode makes, keeps the comparison fair.
        simdjson::padded_string padded(text);
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(labelFor(int(state.range(0))));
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

}  // namespace

BENCHMARK(JSONValueDecode)->Arg(0)->Arg(1);
BENCHMARK(SimdjsonDOMParse)->Arg(0)->Arg(1);
BENCHMARK(JSONValueEncode)->Arg(0)->Arg(1);
