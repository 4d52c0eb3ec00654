/*
 * Checks a function wrapper that can be moved but not copied, so that it may own captures such as
 * a unique pointer. The tests follow a captured value from one function to the next and watch when
 * it is destroyed, then do the same through the queues of a simulated runtime.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/MoveOnlyFunction.h"
#include "platform/Runtime.h"
#include "platform/sim/SimRuntime.h"

namespace qvt {
namespace {

// A capture that owns a move-only value; `padding` makes it too large to live inside the function.
template <std::size_t PaddingBytes>
struct OwnsValue {
    std::unique_ptr<std::string> value;
    std::array<char, PaddingBytes> padding{};
    std::string operator()(const std::string& suffix) const { return *value + suffix; }
};

// The suite runs once with a small capture and once with one padded by 256 bytes, so both ways of
// storing a capture go through the same moves.
template <class Capture>
class MoveOnlyFunctionMoves : public ::testing::Test {};
using CaptureSizes = ::testing::Types<OwnsValue<0>, OwnsValue<256>>;
TYPED_TEST_SUITE(MoveOnlyFunctionMoves, CaptureSizes);

TYPED_TEST(MoveOnlyFunctionMoves, TheCapturedValueTravelsWithTheFunctionAndDiesWithIt) {
    auto value = std::make_unique<std::string>("reply");
    MoveOnlyFunction<std::string(const std::string&)> first = TypeParam{std::move(value)};
    ASSERT_TRUE(first);

    MoveOnlyFunction<std::string(const std::string&)> second = std::move(first);
    EXPECT_FALSE(first);  // NOLINT: a moved-from function is empty
    EXPECT_EQ(second("!"), "reply!");

    MoveOnlyFunction<std::string(const std::string&)> third;
    third = std::move(second);
    EXPECT_FALSE(second);  // NOLINT
    EXPECT_EQ(third("?"), "reply?");
    EXPECT_EQ(third("?"), "reply?");  // calling does not consume the capture

    auto watched = std::make_shared<int>(0);
    std::weak_ptr<int> alive = watched;
    // The lambda is at least as large as the capture type under test. It holds the last strong
    // reference, so the weak pointer tells exactly when the capture is destroyed.
    third = [watched = std::move(watched), padding = std::array<char, sizeof(TypeParam)>{}](
                const std::string&) { return std::to_string(*watched); };
    EXPECT_EQ(third(""), "0");
    EXPECT_FALSE(alive.expired());
    third = nullptr;
    EXPECT_TRUE(alive.expired());
}

// A null function pointer or an empty `std::function` must not be wrapped as something callable,
// or the check for emptiness would pass and the call would fail.
TEST(MoveOnlyFunction, EmptyCallablesMakeAnEmptyFunction) {
    void (*nothing)() = nullptr;
    std::function<void()> empty;
    EXPECT_FALSE(MoveOnlyFunction<void()>{});
    EXPECT_FALSE(MoveOnlyFunction<void()>{nullptr});
    EXPECT_FALSE(MoveOnlyFunction<void()>{nothing});
    EXPECT_FALSE(MoveOnlyFunction<void()>{empty});
    EXPECT_TRUE(MoveOnlyFunction<void()>{std::function<void()>([] {})} != nullptr);
}

TEST(MoveOnlyFunction, AQueueRunsATaskOnceAndDropsWhatItOwnsAfterwards) {
    sim::SimRuntime runtime;
    int runs = 0;
    auto reply = std::make_unique<int>(7);
    std::weak_ptr<int> droppedUnrun;
    int answered = 0;
    runtime.mainQueue().async([&runs, &answered, reply = std::move(reply)]() mutable {
        ++runs;
        // Taking the pointer out changes the capture, which is why the lambda is mutable; a second
        // run would dereference null.
        answered = *std::exchange(reply, nullptr);
    });
    {
        auto owned = std::make_shared<int>(1);
        droppedUnrun = owned;
        // The task is cancelled before its time, so its capture must be released without a run.
        // Had it run, the count would be 101 instead of 1.
        runtime.mainQueue().asyncAfter(1.0, [owned = std::move(owned), &runs] { runs += 100; }).cancel();
    }

    runtime.runUntilIdle();
    // Goes past the one-second delay, so a task that was still scheduled would show itself.
    runtime.advance(2.0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(answered, 7);
    EXPECT_TRUE(droppedUnrun.expired());
}

}  // namespace
}  // namespace qvt
