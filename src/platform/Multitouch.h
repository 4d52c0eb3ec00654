// Multitouch and PointerEvents: raw contact frames of the trackpads, and posting mouse clicks.
//
//   if (multitouch.load()) for (auto device : multitouch.devices()) {
//       multitouch.registerContactFrameCallback(device, &onFrame);   // a plain function, no context
//       multitouch.startDevice(device, 0);
//   }
//   pointer.postMiddleClick(*pointer.location());
//
// The framework (MultitouchSupport, private) calls the registered function on a thread of its own,
// once per contact frame, with the touch records laid out kMultitouchRecordStride bytes apart. Once
// loaded, the framework stays loaded for the life of the process: a callback may still be running
// on the framework's thread when listening stops. Thread affinity: any thread; the callback comes on
// the framework's thread. Adapters: the simulated Mac (frames sent by tests) and, for pointer
// events, XTest on the host's X display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Result.h"

namespace qvt {

// The layout of one touch record as the framework hands it over.
inline constexpr std::size_t kMultitouchRecordStride = 88;
inline constexpr std::size_t kMultitouchIdentifierOffset = 16;
inline constexpr std::size_t kMultitouchFingerIdOffset = 24;
inline constexpr std::size_t kMultitouchXOffset = 60;
inline constexpr std::size_t kMultitouchYOffset = 64;
inline constexpr std::size_t kMultitouchPressureOffset = 80;

using MultitouchDevice = std::uintptr_t;
// device, records, number of records, timestamp in seconds, frame number.
using ContactFrameCallback = void (*)(MultitouchDevice device, const std::uint8_t* records,
                                      std::int32_t count, double timestamp, std::int32_t frame);

class Multitouch {
public:
    virtual ~Multitouch() = default;

    // Opens the library and resolves its symbols. Errors: "library_missing", or "missing_symbol"
    // naming the first required symbol that is missing ("MTDeviceCreateList",
    // "MTRegisterContactFrameCallback", "MTDeviceStart"). Loading again answers at once.
    virtual Result<void> load() = 0;
    // The optional symbols, once loaded.
    virtual bool hasUnregister() = 0;
    virtual bool hasStop() = 0;

    virtual std::vector<MultitouchDevice> devices() = 0;
    virtual void registerContactFrameCallback(MultitouchDevice device, ContactFrameCallback callback) = 0;
    virtual void unregisterContactFrameCallback(MultitouchDevice device, ContactFrameCallback callback) = 0;
    virtual void startDevice(MultitouchDevice device, int mode) = 0;
    virtual void stopDevice(MultitouchDevice device) = 0;
};

class PointerEvents {
public:
    virtual ~PointerEvents() = default;

    // The pointer's location in global coordinates (the location of a fresh empty event); nothing
    // when no event can be made.
    virtual std::optional<Point> location() = 0;
    // Posts an other-mouse down and up of the centre button (button number 2, click state 1) at
    // the location, at the HID event tap. False when an event could not be made.
    virtual bool postMiddleClick(Point location) = 0;
};

}  // namespace qvt
