/*
 * Sets two process-wide glibc malloc thresholds, which also stops glibc adjusting them itself.
 */
#include "platform/linux/AllocatorPolicy.h"

#include <malloc.h>

namespace qvt::host {

void keepFreedMemoryForReuse() {
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kDirectFromKernelBytes));
}

}  // namespace qvt::host
