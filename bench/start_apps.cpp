// Cost of the start menu's application list over 2,000 installed applications: a whole "start.apps"
// request (script message to delivered response) for a page, filtered or not, the name search alone,
// and building the index from the bundles on the disk.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "app/AppDelegate.h"
#include "app/entry/AppComposition.h"
#include "foundation/permissions/PermissionCenter.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/sim/SimMac.h"
#include "taskbar/start/StartAppProvider.h"

namespace qvt {
namespace {

constexpr int kInstalled = 2000;

// 2,000 applications with names such as "Swift Ledger 17", spread over the standard folders and
// some folders of their own.
void installApplications(sim::SimMac& mac) {
    static constexpr std::array<const char*, 20> first = {
        "Swift", "Bright", "Quiet", "Rapid", "Clever", "Open",  "Tiny",  "Grand", "Smart", "Cosmic",
        "Pixel", "Cloud",  "Night", "Solar", "Zen",    "Polar", "Metro", "Neo",   "Hyper", "Ultra"};
    static constexpr std::array<const char*, 10> second = {"Ledger", "Notes",  "Studio", "Player", "Mail",
                                                           "Camera", "Editor", "Viewer", "Sync",   "Chat"};
    const std::array<std::string, 4> folders = {
        mac.files.systemLocation("/Applications"), mac.files.systemLocation("/System/Applications"),
        mac.files.homeDirectory() + "/Applications", mac.files.systemLocation("/Applications/Suites/Office")};
    for (int i = 0; i < kInstalled; ++i) {
        std::string name = std::string(first[i % first.size()]) + " " +
                           second[(i / first.size()) % second.size()] + " " +
                           std::to_string(i / (first.size() * second.size()));
        auto installed = mac.workspace.installApp({.name = name,
                                                   .bundleIdentifier = "com.example.app" + std::to_string(i),
                                                   .folder = folders[i % 4]});
        if (!installed) std::abort();
    }
}

struct LaunchedShell {
    LaunchedShell() {
        installApplications(mac);
        app->delegate().applicationDidFinishLaunching();
        app->bridge()->addWebView(view);
    }

    void send(const std::string& body) {
        app->bridge()->didReceiveScriptMessage({"qvtBridge", ScriptMessage::BodyKind::string, body, view});
        view->evaluatedScripts.clear();
    }

    sim::SimMac mac;
    std::shared_ptr<AppComposition> app = AppComposition::create({.platform = mac.platform()});
    std::shared_ptr<sim::SimWebView> view = std::make_shared<sim::SimWebView>();
};

// The request with the index built and the page's icons drawn, as once the start menu has been open.
void startAppsRequest(benchmark::State& state, const char* payload) {
    LaunchedShell shell;
    std::string body = std::string(R"({"id":"1","type":"start.apps","payload":)") + payload + "}";
    shell.send(body);
    shell.mac.runtime.runUntilIdle();
    shell.send(body);
    shell.mac.runtime.runUntilIdle();
    for (auto _ : state) shell.send(body);
}

void BM_StartAppsFirstPage(benchmark::State& state) {
    startAppsRequest(state, R"({"offset":0,"limit":60})");
}
BENCHMARK(BM_StartAppsFirstPage)->Unit(benchmark::kMicrosecond);

void BM_StartAppsFilteredPage(benchmark::State& state) {
    startAppsRequest(state, R"({"query":"studio","offset":0,"limit":60})");
}
BENCHMARK(BM_StartAppsFilteredPage)->Unit(benchmark::kMicrosecond);

void BM_StartAppsLastPage(benchmark::State& state) {
    startAppsRequest(state, R"({"query":"a","offset":1940,"limit":60})");
}
BENCHMARK(BM_StartAppsLastPage)->Unit(benchmark::kMicrosecond);

void BM_StartAppsNoMatch(benchmark::State& state) {
    startAppsRequest(state, R"({"query":"no such application","limit":60})");
}
BENCHMARK(BM_StartAppsNoMatch)->Unit(benchmark::kMicrosecond);

// The name search alone, without the bridge.
void BM_StartAppSearch(benchmark::State& state) {
    sim::SimMac mac;
    installApplications(mac);
    auto provider =
        StartAppProvider::create({mac.runtime, mac.log, mac.files, mac.bundles, mac.metadata, nullptr});
    provider->refreshIndexIfNeeded([] {});
    mac.runtime.runUntilIdle();
    for (auto _ : state) benchmark::DoNotOptimize(provider->search(std::string("Cloud Sync"), 0, 60));
}
BENCHMARK(BM_StartAppSearch)->Unit(benchmark::kMicrosecond);

// Scanning the folders and reading the 2,000 bundles' Info.plist files, then sorting.
void BM_StartAppIndexBuild(benchmark::State& state) {
    sim::SimMac mac;
    installApplications(mac);
    std::size_t indexed = 0;
    for (auto _ : state) {
        auto provider =
            StartAppProvider::create({mac.runtime, mac.log, mac.files, mac.bundles, mac.metadata, nullptr});
        provider->refreshIndexIfNeeded([] {});
        mac.runtime.runUntilIdle();
        indexed = provider->search(std::nullopt, 0, 1).total;
    }
    state.counters["apps"] = static_cast<double>(indexed);
}
BENCHMARK(BM_StartAppIndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvt
