// The cost of listing a calendar range of 1,000 events: the mapping of store records to the
// flyout's events alone, and the whole read through CalendarEventProvider on the simulated Mac.
#include <benchmark/benchmark.h>

#include "platform/sim/SimMac.h"
#include "services/calendar/CalendarEventProvider.h"

namespace {

using namespace qvt;

// Both benchmarks work on the same synthetic records, so the bare mapping can be set against the
// full read. The first maps the records directly; the second loads them into the simulated
// calendar, asks the provider for the range and drains the runtime to get the answer. Each counts
// kEvents items per iteration, giving a rate per event.
constexpr int kEvents = 1000;
constexpr double kStart = 1'800'000'000;

std::vector<EventRecord> records() {
    std::vector<EventCalendar> calendars{{"work", "Work", CalendarColor{RGBComponents{0.2, 0.4, 0.9}}},
                                         {"home", "Home", CalendarColor{RGBComponents{1.1, 0.5, -0.1}}},
                                         {"holidays", "Holidays", std::nullopt}};
    std::vector<EventRecord> all;
    for (int i = 0; i < kEvents; ++i) {
        // Half-hour slots run back to back: event 999 starts at kStart + 1,798,200 and ends at
        // kStart + 1,800,000, exactly where the requested range ends.
        double start = kStart + i * 1800.0;
        // Indexes divisible by 7 (0, 7, ... 994) get no identifier, 143 records in all.
        all.push_back({i % 7 ? std::optional("event-" + std::to_string(i)) : std::nullopt,
                       "Event " + std::to_string(i), start, start + 1800, i % 50 == 0,
                       i % 3 ? std::optional<std::string>("Room") : std::nullopt,
                       calendars[i % calendars.size()]});
    }
    return all;
}

void BM_CalendarEventsFromRecords(benchmark::State& state) {
    auto all = records();
    int uuid = 0;
    for (auto _ : state) {
        auto events = makeCalendarEvents(all, [&] { return "UUID-" + std::to_string(++uuid); });
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_CalendarEventsFromRecords)->Unit(benchmark::kMicrosecond);

void BM_CalendarRangeThroughProvider(benchmark::State& state) {
    sim::SimMac mac;
    mac.privacy.setCalendarAuthorization(CalendarAuthorization::fullAccess);
    auto all = records();
    // Calendars are dealt out by i % 3, so the first three records hold one of each.
    std::vector<EventCalendar> calendars{all[0].calendar, all[1].calendar, all[2].calendar};
    mac.calendar.setCalendars(calendars);
    mac.calendar.setEvents(all);
    auto provider = CalendarEventProvider::create(mac.calendar, mac.runtime);
    provider->startObserving([] {});
    std::size_t found = 0;
    for (auto _ : state) {
        provider->events(kStart, kStart + kEvents * 1800.0,
                         [&](std::vector<CalendarEvent> events) { found = events.size(); });
        mac.runtime.runUntilIdle();
        // A fresh read each time, as after a change notification (which resets the store).
        state.PauseTiming();
        mac.calendar.setEvents(all);
        // Draining while the clock is stopped keeps work queued by setEvents out of the next
        // iteration's time.
        mac.runtime.runUntilIdle();
        state.ResumeTiming();
    }
    // Each delivery overwrites found, so this checks the last one.
    if (found != kEvents) state.SkipWithError("not every event was listed");
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_CalendarRangeThroughProvider)->Unit(benchmark::kMicrosecond);

}  // namespace
