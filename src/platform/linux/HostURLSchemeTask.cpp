/*
 * Gathers a handler's response and bytes for one request and gives WebKit a single answer, either
 * a full stream or an error. The done flag is set by whichever ending comes first, and from then
 * on further calls are ignored. The destructor uses the same error path when neither ending was
 * reached.
 */
#include "platform/linux/HostURLSchemeTask.h"

namespace qvt::host {

// Takes a reference of its own, since the handler may answer long after the callback that
// delivered the request.
HostURLSchemeTask::HostURLSchemeTask(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

HostURLSchemeTask::~HostURLSchemeTask() {
    if (!isDone_)
        didFailWithError({std::string(kURLErrorDomain), kURLErrorCancelled, "The request was not answered"});
    g_object_unref(request_);
}

std::optional<std::string> HostURLSchemeTask::requestURL() const {
    const char* uri = webkit_uri_scheme_request_get_uri(request_);
    if (!uri) return std::nullopt;
    return std::string(uri);
}

void HostURLSchemeTask::didReceiveResponse(const URLResponse& response) {
    // A later response replaces an earlier one until the task is done.
    if (!isDone_) response_ = response;
}

void HostURLSchemeTask::didReceiveData(std::string_view bytes) {
    if (!isDone_) data_.append(bytes);
}

void HostURLSchemeTask::didFinish() {
    if (isDone_) return;
    if (!response_) {
        didFailWithError(
            {std::string(kURLErrorDomain), kURLErrorBadURL, "The request was finished without a response"});
        return;
    }
    // Set only after the missing-response case, because didFailWithError does nothing on a task
    // already marked done.
    isDone_ = true;
    // Copies the bytes, so data_ can be cleared below while WebKit is still reading the stream.
    GBytes* bytes = g_bytes_new(data_.data(), data_.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(data_.size()));
    std::string contentType = response_->mimeType;
    // For example "text/html; charset=utf-8".
    if (response_->textEncodingName) contentType += "; charset=" + *response_->textEncodingName;
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request_, response);
    // WebKit holds its own references to what it still needs; these calls give up the ones made
    // here.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    data_.clear();
}

void HostURLSchemeTask::didFailWithError(const WebError& error) {
    if (isDone_) return;
    isDone_ = true;
    // GLib identifies error domains by number, so the domain string is registered as a quark;
    // webError turns it back into text.
    GError* gerror = g_error_new_literal(g_quark_from_string(error.domain.c_str()),
                                         static_cast<gint>(error.code), error.description.c_str());
    webkit_uri_scheme_request_finish_error(request_, gerror);
    g_error_free(gerror);
}

}  // namespace qvt::host
