/*
 * Opens libcurl at run time and fills a table of its function pointers. load() is the entry: it
 * runs open() once and keeps the Result, table or error, in loaded_, so later calls get the same
 * outcome. open() binds the symbols first and runs curl_global_init last, so a table is handed out
 * only for an initialised library.
 */
#include "platform/linux/CurlLibrary.h"

#include <dlfcn.h>

namespace qvt::host {

namespace {

constexpr const char* kUnavailable = "library_unavailable";

// dlerror() clears the pending message as it returns it and may return null, so it is called once
// and null gets a fallback text.
std::string lastLoaderError() {
    const char* message = dlerror();
    return message ? message : "unknown error";
}

template <typename Function>
bool resolve(void* handle, const char* symbol, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    // Only the first missing name is kept: a library lacking both curl_multi_poll and
    // curl_multi_wakeup is reported as having no curl_multi_poll.
    if (!function && missing.empty()) missing = symbol;
    return function != nullptr;
}

}  // namespace

Result<const CurlLibrary::Api*> CurlLibrary::load() {
    // Concurrent first callers wait here until open() has finished, so loaded_ is set before it is
    // read below.
    std::call_once(once_, [this] { loaded_.emplace(open()); });
    if (!loaded_->ok()) return loaded_->error();
    // The pointer leads into loaded_, so it is valid only while this CurlLibrary lives; callers
    // keep the library object for as long as they use the table.
    return &loaded_->value();
}

Result<CurlLibrary::Api> CurlLibrary::open() const {
    // Binding every symbol now turns a library that lacks one into this error instead of a crash
    // at the first call.
    void* handle = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return makeError(kUnavailable, "Could not load " + name_ + ": " + lastLoaderError());
    Api api;
    std::string missing;
    resolve(handle, "curl_easy_init", api.easyInit, missing);
    resolve(handle, "curl_easy_cleanup", api.easyCleanup, missing);
    resolve(handle, "curl_easy_setopt", api.easySetopt, missing);
    resolve(handle, "curl_easy_getinfo", api.easyGetinfo, missing);
    resolve(handle, "curl_easy_perform", api.easyPerform, missing);
    resolve(handle, "curl_easy_strerror", api.easyStrerror, missing);
    resolve(handle, "curl_slist_append", api.slistAppend, missing);
    resolve(handle, "curl_slist_free_all", api.slistFreeAll, missing);
    resolve(handle, "curl_multi_init", api.multiInit, missing);
    resolve(handle, "curl_multi_cleanup", api.multiCleanup, missing);
    resolve(handle, "curl_multi_add_handle", api.multiAddHandle, missing);
    resolve(handle, "curl_multi_remove_handle", api.multiRemoveHandle, missing);
    resolve(handle, "curl_multi_perform", api.multiPerform, missing);
    resolve(handle, "curl_multi_info_read", api.multiInfoRead, missing);
    resolve(handle, "curl_multi_poll", api.multiPoll, missing);
    resolve(handle, "curl_multi_wakeup", api.multiWakeup, missing);
    decltype(&::curl_global_init) globalInit = nullptr;
    resolve(handle, "curl_global_init", globalInit, missing);
    if (!missing.empty()) {
        dlclose(handle);
        return makeError(kUnavailable, name_ + " has no " + missing + "; it is older than the build expects");
    }
    // The library stays loaded from here on: curl and its TLS library keep state that must not
    // disappear under a transfer of another session.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return makeError(kUnavailable, name_ + " could not initialise");
    return api;
}

}  // namespace qvt::host
