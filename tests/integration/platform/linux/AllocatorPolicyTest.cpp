#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/AllocatorPolicy.h"

namespace qvt {
namespace {

// A block the size of a poll's window list is served from the heap, and once freed stays there for
// the next poll instead of going back to the kernel.
TEST(AllocatorPolicy, AFreedListStaysInTheHeapForTheNextRound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own allocator serves malloc here, and glibc's figures stay at zero";
#endif
    host::keepFreedMemoryForReuse();
    constexpr std::size_t kListBytes = 600 * 1024;
    static_assert(kListBytes < host::kDirectFromKernelBytes && kListBytes < host::kKeptFreeBytes);
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* list = std::malloc(kListBytes);
    ASSERT_NE(list, nullptr);
    std::memset(list, 1, kListBytes);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "not served straight from the kernel";
    const std::size_t heapWithList = mallinfo2().arena;
    std::free(list);
    EXPECT_EQ(mallinfo2().arena, heapWithList) << "the heap kept its size";
    EXPECT_GE(mallinfo2().fordblks, kListBytes) << "the freed block waits for reuse";
}

}  // namespace
}  // namespace qvt
