// MediaHelperLineBuffer: the media helper's output cut into lines.
//
//   for (auto& text : buffer.append(bytesFromChild))
//       if (auto reply = parseResponseLine(text)) complete(reply->id, reply->response);
//
// Thread affinity: none; a value-like buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// Bytes read from the child, cut into lines at line feeds. A line that grows past kMaxLineBytes
// without ending is dropped up to its line feed, so a child that never ends a line cannot make the
// shell hold its output without bound.
class MediaHelperLineBuffer {
public:
    static constexpr std::size_t kMaxLineBytes = 32 * 1024 * 1024;

    // The lines completed by these bytes, in order.
    std::vector<std::string> append(std::string_view bytes);
    void clear();
    std::size_t pendingBytes() const { return buffer_.size(); }

private:
    std::string buffer_;
    bool isDiscarding_ = false;
};

}  // namespace qvt
