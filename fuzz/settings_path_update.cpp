// Reads arbitrary bytes as a "settings.update" request's path and value: the first byte picks a
// known path (or, past the end of the list, takes the path from the input), the rest is the value's
// JSON. An accepted update must leave a document that saves and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/json/JSONValue.h"
#include "foundation/settings/SettingsPathUpdate.h"
#include "foundation/settings/SettingsPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const auto paths = qvt::settingsUpdatePaths();
    std::string path;
    if (data[0] < paths.size()) {
        path = std::string(paths[data[0]]);
    } else {
        const std::size_t cut = rest.find('\n');
        path = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? rest.substr(rest.size()) : rest.substr(cut + 1);
    }
    auto value = qvt::JSONValue::decode(rest);
    if (!value) return 0;
    auto updated = qvt::applySettingsPathUpdate(qvt::SettingsPayload{}, path, *value);
    if (!updated) return 0;
    auto encoded = updated->encode();
    if (!encoded) std::abort();
    auto again = qvt::SettingsPayload::decode(*encoded);
    if (!again || !(*again == *updated)) std::abort();
    return 0;
}
