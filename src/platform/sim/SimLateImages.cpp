/*
 * Holds a load back by the delay listed for its path, then passes it to images_. The mutex guards
 * the delays and the stop flag but is not held during a wait or a load, so slow files do not block
 * one another. Once stop has set the flag, nothing clears it.
 */
#include "platform/sim/SimLateImages.h"

#include <chrono>

namespace qvt::sim {

SimLateImages::SimLateImages(Images& images, Wait wait) : images_(images), wait_(std::move(wait)) {}

SimLateImages::~SimLateImages() {
    stop();
}

void SimLateImages::delay(const std::string& path, double seconds) {
    std::lock_guard hold(mutex_);
    delays_[path] = seconds;
}

void SimLateImages::stop() {
    {
        std::lock_guard hold(mutex_);
        isStopped_ = true;
    }
    stopped_.notify_all();
}

Result<std::shared_ptr<const Image>> SimLateImages::loadImage(const std::string& path) {
    double seconds = 0;
    {
        std::lock_guard hold(mutex_);
        if (auto it = delays_.find(path); it != delays_.end()) seconds = it->second;
    }
    if (seconds > 0) {
        if (wait_) {
            wait_(seconds);
        } else {
            waitUnlessStopped(seconds);
        }
    }
    return images_.loadImage(path);
}

void SimLateImages::waitUnlessStopped(double seconds) {
    std::unique_lock hold(mutex_);
    // The predicate is checked before sleeping, so a wait begun after stop returns at once, and a
    // spurious wake does not cut a delay short.
    stopped_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return isStopped_; });
}

}  // namespace qvt::sim
