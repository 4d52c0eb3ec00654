// CurlLibrary: libcurl, opened when the first transfer needs it rather than when the program starts.
//
//   auto curl = std::make_shared<host::CurlLibrary>();   // nothing is loaded yet
//   Result<const CurlLibrary::Api*> api = curl->load();  // on a worker: opens the library once
//   if (api) CURL* easy = (*api)->easyInit();
//
// Curl and its tree (its TLS and crypto libraries, LDAP, SSH, RTMP) are a large part of what the
// dynamic loader maps and relocates at start-up, and most runs of the shell never send a request,
// so the program does not link them: the first load() opens the library by its SONAME and runs
// curl_global_init. The outcome, the functions or the reason they are missing, is kept for every
// later call; the library stays loaded for the life of the process.
// Thread affinity: any thread. The first load() reads and relocates libraries from disk, so it belongs
// on a worker, never the main queue.
#pragma once

#include <curl/curl.h>

#include <mutex>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace qvt::host {

class CurlLibrary {
public:
    // The SONAME of the libcurl the build compiled against.
    static constexpr const char* kDefaultName = QVT_CURL_SONAME;

    // The functions of libcurl this program calls.
    struct Api {
        decltype(&::curl_easy_init) easyInit = nullptr;
        decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
        decltype(&::curl_easy_setopt) easySetopt = nullptr;
        decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
        decltype(&::curl_easy_perform) easyPerform = nullptr;
        decltype(&::curl_easy_strerror) easyStrerror = nullptr;
        decltype(&::curl_slist_append) slistAppend = nullptr;
        decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
        decltype(&::curl_multi_init) multiInit = nullptr;
        decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
        decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
        decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
        decltype(&::curl_multi_perform) multiPerform = nullptr;
        decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
        decltype(&::curl_multi_poll) multiPoll = nullptr;
        decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
    };

    explicit CurlLibrary(std::string name = kDefaultName) : name_(std::move(name)) {}
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // The library's functions, loading it on the first call. Fails with "library_unavailable" when the
    // library cannot be opened, lacks a function or does not initialise; that failure is kept too.
    Result<const Api*> load();

    const std::string& name() const { return name_; }

private:
    Result<Api> open() const;

    const std::string name_;
    std::once_flag once_;
    std::optional<Result<Api>> loaded_;
};

}  // namespace qvt::host
