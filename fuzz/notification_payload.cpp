// Notification payloads come from any application that posts a notification: decoding them and
// resolving their keyed archives must refuse bad input without crashing or running away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "notifications/NotificationPayload.h"
#include "platform/plist/CodecPropertyLists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qvt::CodecPropertyLists lists;
    struct QuietLog final : qvt::LogSink {
        void write(qvt::LogLevel, std::string_view, std::string_view, std::string_view) override {}
    };
    static QuietLog log;
    static qvt::Logger logger(log, "NotificationStore");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The reading of just the kept fields walks the binary list itself before any whole decode.
    (void)qvt::NotificationPayload::read(lists, bytes, logger);
    auto payload = qvt::NotificationPayload::decode(lists, bytes, logger);
    if (!payload) return 0;
    (void)qvt::NotificationPayload::payloadText(*payload);
    if (auto it = payload->find("date"); it != payload->end())
        (void)qvt::NotificationPayload::recordTimestamp(0, &it->second);
    return 0;
}
