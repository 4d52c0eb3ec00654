// Parsing result pages of about 500 KB, the size of a real engine's page: the time one parse of
// each engine's page takes on the provider's queue.
#include <benchmark/benchmark.h>

#include <string>

#include "search/web/WebResultParsers.h"

namespace {

// Rows of the engine's shape, padded with the kind of markup that surrounds results, to ~500 KB.
std::string page(const std::string& row) {
    std::string filler =
        "<div class=\"x\"><span style=\"color:#333\">Lorem ipsum dolor sit amet, "
        "consectetur adipiscing elit &amp; more</span></div>\n";
    std::string text = "<html><head><title>results</title></head><body>";
    int index = 0;
    while (text.size() < 500 * 1024) {
        if (index < 30) {
            std::string numbered = row;
            numbered.replace(numbered.find("NUM"), 3, std::to_string(index));
            text += numbered;
        }
        ++index;
        for (int i = 0; i < 40; ++i) text += filler;
    }
    return text + "</body></html>";
}

void parseGoogle(benchmark::State& state) {
    const std::string text = page(
        "<a href=\"/url?q=https://example.com/NUM&amp;sa=U\"><h3><div class=\"BNeawe\">Result &amp; "
        "title</div></h3></a>");
    for (auto _ : state) benchmark::DoNotOptimize(qvt::parseGoogleResults(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parseDuckDuckGo(benchmark::State& state) {
    const std::string text = page(
        "<a rel=\"nofollow\" class=\"result__a\" "
        "href=\"//duckduckgo.com/l/?uddg=https%3A%2F%2Fexample.org%2FNUM"
        "&amp;rut=abc\">Example <b>Org</b></a>");
    for (auto _ : state) benchmark::DoNotOptimize(qvt::parseDuckDuckGoResults(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parseBrave(benchmark::State& state) {
    const std::string text = page(
        "<div class=\"snippet svelte-1\" data-type=\"web\"><a href=\"https://example.net/NUM\" class=\"h\">"
        "<div class=\"title svelte-2\">Example Net</div></a></div>");
    for (auto _ : state) benchmark::DoNotOptimize(qvt::parseBraveResults(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// No rows at all: each expression runs over the whole page, the slowest case.
void parseBravePageWithoutResults(benchmark::State& state) {
    const std::string text = page("<p>NUM</p>");
    for (auto _ : state) benchmark::DoNotOptimize(qvt::parseBraveResults(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(parseGoogle)->Unit(benchmark::kMillisecond);
BENCHMARK(parseDuckDuckGo)->Unit(benchmark::kMillisecond);
BENCHMARK(parseBrave)->Unit(benchmark::kMillisecond);
BENCHMARK(parseBravePageWithoutResults)->Unit(benchmark::kMillisecond);

}  // namespace
