/*
 * Collects bytes across calls and hands out each line once its line feed arrives, without the line
 * feed; an unfinished tail waits in buffer_ for the next call.
 */
#include "services/media/MediaHelperLineBuffer.h"

#include <utility>

namespace qvt {

std::vector<std::string> MediaHelperLineBuffer::append(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        auto piece = bytes.substr(0, end);
        if (!isDiscarding_) {
            if (buffer_.size() + piece.size() > kMaxLineBytes) {
                isDiscarding_ = true;
                buffer_.clear();
            } else {
                buffer_.append(piece);
            }
        }
        if (end == std::string_view::npos) break;
        if (!isDiscarding_) lines.push_back(std::move(buffer_));
        buffer_.clear();
        // The line feed ends an oversized line too, so the next line is collected normally.
        isDiscarding_ = false;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

void MediaHelperLineBuffer::clear() {
    buffer_.clear();
    isDiscarding_ = false;
}

}  // namespace qvt
