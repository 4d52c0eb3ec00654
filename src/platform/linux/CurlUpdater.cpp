/*
 * Fetches an appcast over libcurl, takes the latest version from it and compares that with the
 * configured current one. checkForUpdatesInBackground() queues a task that runs check(), logs the
 * outcome and hands it to onOutcome. check() blocks its thread for the transfer and reports a
 * failure as an outcome with a short error text. The configuration, logger and callback sit in one
 * State that the queued task locks for as long as it runs.
 */
#include "platform/linux/CurlUpdater.h"

#include "platform/AppcastFeed.h"

namespace qvt::host {

namespace {

constexpr std::size_t kMaxFeedBytes = 4 * 1024 * 1024;

// Curl takes a return value other than the number of bytes offered as a write error, so returning
// 0 fails the transfer and check() reports it as "transport: ...". With 4194000 bytes held, a
// chunk of 500 would make 4194500, above the limit of 4194304, and is refused; a body of exactly
// the limit passes.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    std::size_t bytes = size * count;
    if (body->size() + bytes > kMaxFeedBytes) return 0;  // a runaway feed ends the transfer
    body->append(data, bytes);
    return bytes;
}

UpdateCheckOutcome failure(std::string error) {
    return UpdateCheckOutcome{UpdateCheckOutcome::Kind::failed, "", std::move(error)};
}

}  // namespace

CurlUpdater::CurlUpdater(Configuration configuration, Runtime& runtime, LogSink& log)
    : state_(std::make_shared<State>(State{std::move(configuration), Logger(log, "SparkleUpdates"), {}})),
      queue_(runtime.makeSerialQueue("com.quorvantile.macos.updates", QualityOfService::utility)) {}

std::optional<std::string> CurlUpdater::feedVersion(std::string_view body) {
    return AppcastFeed::latestVersion(body);
}

int CurlUpdater::compareVersions(std::string_view a, std::string_view b) {
    return AppcastFeed::compareVersions(a, b);
}

UpdateCheckOutcome CurlUpdater::check(const Configuration& configuration) {
    Result<const CurlLibrary::Api*> library = configuration.library->load();
    if (!library) return failure("curl_unavailable: " + library.error().message);
    const CurlLibrary::Api& api = **library;
    CURL* curl = api.easyInit();
    if (!curl) return failure("curl_unavailable");
    std::string body;
    api.easySetopt(curl, CURLOPT_URL, configuration.feedURL.c_str());
    api.easySetopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    api.easySetopt(curl, CURLOPT_WRITEDATA, &body);
    // Keeps curl from using signals for its time-outs, which would disturb the other threads of
    // the process.
    api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl reads this variadic argument as a long of whole milliseconds, hence the cast: 15.0
    // seconds becomes 15000.
    api.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(configuration.timeoutSeconds * 1000));
    CURLcode code = api.easyPerform(curl);
    long status = 0;
    // The status must be read before easyCleanup frees the handle.
    api.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api.easyCleanup(curl);
    // Tested ahead of the general case so that a time-out keeps its own error text.
    if (code == CURLE_OPERATION_TIMEDOUT) return failure("timed_out");
    if (code != CURLE_OK) return failure(std::string("transport: ") + api.easyStrerror(code));
    if (status < 200 || status > 299) return failure("http_status " + std::to_string(status));
    std::optional<std::string> latest = feedVersion(body);
    if (!latest) return failure("malformed_feed");
    // Only a strictly greater feed version counts as an update; an equal or older one is upToDate.
    auto kind = compareVersions(*latest, configuration.currentVersion) > 0
                    ? UpdateCheckOutcome::Kind::updateAvailable
                    : UpdateCheckOutcome::Kind::upToDate;
    return UpdateCheckOutcome{kind, *latest, ""};
}

void CurlUpdater::checkForUpdatesInBackground() {
    if (state_->configuration.feedURL.empty()) {
        state_->logger.debug("No update feed configured; nothing to check");
        return;
    }
    // A task that starts after the updater is gone finds no state and returns. Once locked, the
    // state outlives the updater until the check ends.
    queue_->async([weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state) return;
        UpdateCheckOutcome outcome = check(state->configuration);
        if (outcome.kind == UpdateCheckOutcome::Kind::failed) {
            state->logger.info("Update check failed: " + outcome.error);
        } else {
            bool newer = outcome.kind == UpdateCheckOutcome::Kind::updateAvailable;
            state->logger.info("Update check: latest version " + outcome.latestVersion +
                               (newer ? " is available" : ", up to date"));
        }
        if (state->onOutcome) state->onOutcome(outcome);
    });
}

}  // namespace qvt::host
