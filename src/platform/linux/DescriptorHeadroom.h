// DescriptorHeadroom: whether this process can still open a number of file descriptors, asked
// before making something (a panel with its web view) that fails hard when it runs out midway.
//
//   if (!DescriptorHeadroom::isAvailable(DescriptorHeadroom::kPanel)) return makeError(...);
//
// It finds out by taking that many descriptors and giving them back at once, so it answers for the
// limit as it is now, whatever other threads hold. Thread affinity: any thread.
#pragma once

namespace qvt::host {

class DescriptorHeadroom {
public:
    // What a panel with a web view may open while it is made and its page loads (the web process's
    // sockets, pipes and shared memory), with room to spare.
    static constexpr int kPanel = 64;

    // True when `count` more descriptors can be opened now.
    static bool isAvailable(int count);
};

}  // namespace qvt::host
