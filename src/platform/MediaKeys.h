// MediaKeys: the keyboard's media keys, posted as the system-defined events the keys themselves
// send, so that whichever application holds the media session (the system's now-playing one)
// acts on them.
//
//   mediaKeys.postMediaKey(MediaKey::playPause);
//
// Posting builds two system-defined events (type 14, subtype 8) at (0, 0) with modifier flags
// 0xa00 and data2 -1: key down with data1 (key << 16) | 0xa00, key up with (key << 16) | 0xb00,
// both posted at the HID event tap, down first. Thread affinity: any thread.
#pragma once

namespace qvt {

// NX_KEYTYPE_PLAY, NX_KEYTYPE_NEXT, NX_KEYTYPE_PREVIOUS.
enum class MediaKey { playPause = 16, next = 17, previous = 18 };

class MediaKeys {
public:
    virtual ~MediaKeys() = default;

    // Posts the key's down and up events. True when the key-up event could be built.
    virtual bool postMediaKey(MediaKey key) = 0;
};

}  // namespace qvt
