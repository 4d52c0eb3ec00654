/*
 * Measures headroom by really taking `count` descriptors, then closes whatever it got before
 * answering.
 */
#include "platform/linux/DescriptorHeadroom.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace qvt::host {

bool DescriptorHeadroom::isAvailable(int count) {
    if (count <= 0) return true;
    std::vector<int> taken;
    taken.reserve(static_cast<std::size_t>(count));
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (first >= 0) taken.push_back(first);
    while (first >= 0 && static_cast<int>(taken.size()) < count) {
        // Each duplicate uses up a descriptor number of its own, as an open would, without another
        // path lookup; close-on-exec keeps it out of programs started meanwhile.
        const int next = ::fcntl(first, F_DUPFD_CLOEXEC, 0);
        if (next < 0) break;
        taken.push_back(next);
    }
    const bool isEnough = static_cast<int>(taken.size()) == count;
    for (int fd : taken) ::close(fd);
    return isEnough;
}

}  // namespace qvt::host
