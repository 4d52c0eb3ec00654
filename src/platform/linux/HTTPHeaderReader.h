// HTTPHeaderReader: the headers of an HTTP response, read from the lines libcurl hands over one at
// a time, keeping only those of the last response along a redirect.
//
//   HTTPHeaderReader reader;
//   if (!reader.addLine("Content-Type: text/html\r\n")) { /* the server sent too much */ }
//   response.headers = reader.takeHeaders();
//
// The server is not trusted: a line without a name is dropped, and the headers of one response are
// bounded in number and size, past which the reader refuses the rest. A plain value; no thread
// affinity.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/Network.h"

namespace qvt::host {

class HTTPHeaderReader {
public:
    static constexpr std::size_t kMaxHeaders = 256;
    static constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

    // One line as received, line end included or not. A status line ("HTTP/...") starts a new
    // response and forgets the headers before it. False once the response's headers are too many or
    // too large; the headers read so far stay.
    bool addLine(std::string_view line);

    const std::vector<HTTPHeader>& headers() const { return headers_; }
    std::vector<HTTPHeader> takeHeaders() { return std::move(headers_); }

private:
    std::vector<HTTPHeader> headers_;
    std::size_t bytes_ = 0;
};

}  // namespace qvt::host
