// AllocatorPolicy: how the C library's allocator treats memory the process frees.
//
//   host::keepFreedMemoryForReuse();   // first thing in main, before any thread starts
//
// By default glibc hands the top of a heap back to the kernel as soon as 128 KiB of it are free,
// and serves blocks of 128 KiB and more straight from the kernel. A poll that builds a list of a
// few hundred windows and frees it again then pays for page faults on every round, and more so
// under load. Keeping up to kKeptFreeBytes of freed memory per heap, and serving blocks below
// kDirectFromKernelBytes from the heap, lets every round reuse the last one's memory. The cost is
// at most that much resident memory per heap that was once in use anyway.
// Thread affinity: call once, on the main thread, before other threads allocate.
#pragma once

#include <cstddef>

namespace qvt::host {

constexpr std::size_t kKeptFreeBytes = 2u * 1024u * 1024u;
constexpr std::size_t kDirectFromKernelBytes = 1024u * 1024u;

void keepFreedMemoryForReuse();

}  // namespace qvt::host
