#include "platform/sim/SimScenario.h"

namespace qvt::sim {

// A Mac as many people leave it: the Dock at the bottom, always shown, with its usual tiles.
std::string_view SimScenario::builtInText() {
    return R"json({
  "scenario": 1,
  "name": "A working day",
  "preferences": {
    "com.apple.dock": {
      "autohide": false,
      "orientation": "bottom",
      "tilesize": 48,
      "magnification": false,
      "show-recents": false,
      "mru-spaces": false,
      "persistent-apps": [
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.finder", "file-label": "Finder"}},
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.Safari", "file-label": "Safari"}},
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.mail", "file-label": "Mail"}},
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.Music", "file-label": "Music"}},
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.Notes", "file-label": "Notes"}},
        {"tile-type": "file-tile", "tile-data": {"bundle-identifier": "com.apple.Terminal", "file-label": "Terminal"}}
      ]
    }
  }
}
)json";
}

}  // namespace qvt::sim
