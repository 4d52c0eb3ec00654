// The cost of one notification poll over a database of 10,000 records: copying Notification
// Center's database, reading every record, merging with the banners on screen and comparing with
// the last list. "Cold" is a new store's first poll (nothing read before: every payload decoded,
// the list built and delivered); "Changed" is a later poll of a started store after one record's
// payload was rewritten (the whole database copied and read again, the new list delivered);
// "Unchanged" is a later poll of a started store on an idle database. The second argument says
// whether items carry application icons (a base64 PNG each) or none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "foundation/icons/AppIconCache.h"
#include "notifications/NotificationStore.h"
#include "platform/sim/NotificationDatabaseWriter.h"
#include "platform/sim/SimMac.h"

namespace {

using namespace qvt;

std::unique_ptr<sim::NotificationDatabaseWriter> populate(sim::SimMac& mac, int records) {
    mac.privacy.grant(sim::PrivacyService::fullDiskAccess);
    mac.privacy.grant(sim::PrivacyService::accessibility);
    for (int app = 0; app < 20; ++app) {
        (void)mac.workspace.installApp({.name = "App " + std::to_string(app),
                                        .bundleIdentifier = "com.example.app" + std::to_string(app)});
    }
    auto layout = NotificationDatabase::Layout::underHome(mac.files.homeDirectory());
    auto db = sim::NotificationDatabaseWriter::create(layout.containerDirectory + "/db2/db");
    (void)(*db)->execute("BEGIN");
    for (int i = 0; i < records; ++i) {
        auto form = i % 3 == 0 ? sim::PayloadForm::keyedArchive : sim::PayloadForm::request;
        std::vector<std::uint8_t> uuid(16);
        for (int b = 0; b < 16; ++b) uuid[b] = static_cast<std::uint8_t>((i >> (b % 4 * 8)) + b);
        (void)(*db)->insert({.appIdentifier = "com.example.app" + std::to_string(i % 20),
                             .uuid = uuid,
                             .data = sim::NotificationDatabaseWriter::payload(
                                 form, std::nullopt, "Title " + std::to_string(i),
                                 "A body of some length, " + std::to_string(i)),
                             .deliveredDate = 7e8 + i,
                             .presented = i % 2});
    }
    (void)(*db)->execute("COMMIT");
    for (int i = 0; i < 5; ++i) {
        (void)mac.notificationCenter.post({.bundleIdentifier = "com.example.app1",
                                           .title = "Banner " + std::to_string(i),
                                           .body = "on screen",
                                           .deliveredAt = mac.runtime.wallClockNow(),
                                           .onScreen = true});
    }
    return std::move(*db);
}

std::string hexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

std::shared_ptr<NotificationStore> makeStore(sim::SimMac& mac, const std::shared_ptr<AppIconCache>& icons) {
    return NotificationStore::create({mac.runtime, mac.log, mac.accessibility, mac.workspace, mac.bundles,
                                      mac.files, mac.propertyLists, icons},
                                     NotificationDatabase::Layout::underHome(mac.files.homeDirectory()));
}

// The icon cache when the benchmark's second argument asks for application icons.
std::shared_ptr<AppIconCache> iconsIfAsked(sim::SimMac& mac, const benchmark::State& state) {
    if (!state.range(1)) return nullptr;
    return AppIconCache::create({mac.runtime, mac.log, mac.bundles, mac.files, mac.images});
}

// A store that has polled once, counting what it delivers.
struct RunningStore {
    std::shared_ptr<NotificationStore> store;
    int deliveries = 0;
};

std::unique_ptr<RunningStore> runningStore(sim::SimMac& mac, const std::shared_ptr<AppIconCache>& icons) {
    auto running = std::make_unique<RunningStore>();
    running->store = makeStore(mac, icons);
    running->store->start([counter = &running->deliveries](const NotificationSnapshot&) { ++*counter; });
    mac.runtime.advance(NotificationStore::kPollInterval);
    return running;
}

void BM_NotificationPollCold(benchmark::State& state) {
    sim::SimMac mac;
    populate(mac, static_cast<int>(state.range(0)));
    const auto icons = iconsIfAsked(mac, state);
    std::size_t items = 0;
    for (auto _ : state) {
        auto store = makeStore(mac, icons);
        store->start([&items](const NotificationSnapshot& snapshot) { items = snapshot.items.size(); });
        mac.runtime.runUntilIdle();
        store->stop();
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_NotificationPollCold)->Args({10'000, 1})->Args({10'000, 0})->Unit(benchmark::kMillisecond);

void BM_NotificationPollChanged(benchmark::State& state) {
    sim::SimMac mac;
    int records = static_cast<int>(state.range(0));
    auto db = populate(mac, records);
    auto running = runningStore(mac, iconsIfAsked(mac, state));
    const int before = running->deliveries;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The newest record gets a new title, so every poll has a new list to deliver.
        ++round;
        auto payload = sim::NotificationDatabaseWriter::payload(sim::PayloadForm::request, std::nullopt,
                                                                "Changed " + std::to_string(round), "body");
        (void)db->execute("UPDATE record SET data = X'" + hexOf(payload) +
                          "' WHERE rec_id = " + std::to_string(records));
        state.ResumeTiming();
        mac.runtime.advance(NotificationStore::kPollInterval);
    }
    auto snapshot = running->store->currentSnapshot();
    bool hasLast = std::any_of(snapshot.items.begin(), snapshot.items.end(), [round](const auto& item) {
        return item.title == "Changed " + std::to_string(round);
    });
    if (!hasLast || running->deliveries - before != round) state.SkipWithError("a change was not delivered");
    state.counters["deliveries"] = static_cast<double>(running->deliveries - before);
}
BENCHMARK(BM_NotificationPollChanged)->Args({10'000, 1})->Args({10'000, 0})->Unit(benchmark::kMillisecond);

void BM_NotificationPollUnchanged(benchmark::State& state) {
    sim::SimMac mac;
    populate(mac, static_cast<int>(state.range(0)));
    auto running = runningStore(mac, iconsIfAsked(mac, state));
    const int before = running->deliveries;
    for (auto _ : state) mac.runtime.advance(NotificationStore::kPollInterval);
    state.counters["deliveries"] = static_cast<double>(running->deliveries - before);
}
BENCHMARK(BM_NotificationPollUnchanged)->Args({10'000, 1})->Args({10'000, 0})->Unit(benchmark::kMillisecond);

}  // namespace
