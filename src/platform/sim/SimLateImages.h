// SimLateImages: image files that take a while to decode, as some applications' icons do on a Mac
// (large icon families, a cold disk), so the shell meets icons that land well after it asked.
//
//   sim::SimLateImages images(cairoImages);      // hands every call on to the real decoder
//   images.delay(iconPath, 1.5);                  // ...after 1.5 s for this one file
//
// Only loading a listed file waits, on the caller's thread (the icon cache's render queue, never
// the main queue); `stop` (or destruction) ends every wait at once, so nothing outlives the shell
// by more than a moment. Tests give a wait of their own and never wait at all.
// Thread affinity: any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Images.h"

namespace qvt::sim {

class SimLateImages final : public Images {
public:
    using Wait = std::function<void(double seconds)>;

    // Without a wait of its own, a delayed load waits on a clock until its time or `stop`.
    explicit SimLateImages(Images& images, Wait wait = {});
    ~SimLateImages() override;

    void delay(const std::string& path, double seconds);
    void stop();

    Result<std::shared_ptr<const Image>> loadImage(const std::string& path) override;
    Result<std::vector<std::uint8_t>> drawPNG(const Image& image, int pixelSize) override {
        return images_.drawPNG(image, pixelSize);
    }

private:
    void waitUnlessStopped(double seconds);

    Images& images_;
    Wait wait_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool isStopped_ = false;
    std::map<std::string, double> delays_;
};

}  // namespace qvt::sim
