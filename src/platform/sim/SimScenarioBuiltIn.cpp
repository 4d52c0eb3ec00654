#include "platform/sim/SimScenario.h"

namespace qvt::sim {

// A Mac as many people leave it: the Dock at the bottom, always shown, with its usual tiles; a few
// applications at work (Safari in front with three windows, Music minimised) and two menu-bar helpers.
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
  },
  "applications": [
    {"name": "Finder", "bundleIdentifier": "com.apple.finder", "folder": "/System/Library/CoreServices",
     "running": true, "iconColor": "#1E9BF0",
     "windows": [{"title": "Documents", "frame": {"x": 160, "y": 140, "width": 900, "height": 560}}]},
    {"name": "Safari", "bundleIdentifier": "com.apple.Safari", "running": true, "iconColor": "#1A73E8",
     "frontmost": true,
     "windows": [{"title": "Start Page", "frame": {"x": 60, "y": 40, "width": 1180, "height": 760}},
                 {"title": "Apple Developer Documentation", "frame": {"x": 120, "y": 70, "width": 1100, "height": 720}},
                 {"title": "Release Notes", "frame": {"x": 220, "y": 110, "width": 900, "height": 640}}]},
    {"name": "Mail", "bundleIdentifier": "com.apple.mail", "folder": "/System/Applications", "iconColor": "#3B8FF3"},
    {"name": "Music", "bundleIdentifier": "com.apple.Music", "folder": "/System/Applications", "running": true,
     "iconColor": "#FA2D48",
     "windows": [{"title": "Music", "frame": {"x": 300, "y": 160, "width": 1000, "height": 640}, "minimized": true}]},
    {"name": "Notes", "bundleIdentifier": "com.apple.Notes", "folder": "/System/Applications", "iconColor": "#F7C948"},
    {"name": "Calendar", "bundleIdentifier": "com.apple.iCal", "folder": "/System/Applications",
     "iconColor": "#E8453C"},
    {"name": "Terminal", "bundleIdentifier": "com.apple.Terminal", "folder": "/System/Applications/Utilities",
     "running": true, "iconColor": "#2B2B2B",
     "windows": [{"title": "~ \u2014 zsh \u2014 80\u00d724", "frame": {"x": 400, "y": 300, "width": 720, "height": 460}}]},
    {"name": "System Settings", "bundleIdentifier": "com.apple.systempreferences",
     "folder": "/System/Applications", "iconColor": "#8E8E93"},
    {"name": "Visual Studio Code", "bundleIdentifier": "com.microsoft.VSCode", "running": true,
     "iconColor": "#007ACC",
     "windows": [{"title": "main.cpp \u2014 quorvantile", "frame": {"x": 90, "y": 50, "width": 1240, "height": 780}}]},
    {"name": "Spotify", "bundleIdentifier": "com.spotify.client", "running": true, "iconColor": "#1DB954",
     "windows": [{"title": "Spotify Premium", "frame": {"x": 260, "y": 120, "width": 1000, "height": 660}}]},
    {"name": "Rectangle", "bundleIdentifier": "com.knollsoft.Rectangle", "menuBarOnly": true, "running": true,
     "iconColor": "#5B5B5B"},
    {"name": "Dropbox", "bundleIdentifier": "com.getdropbox.dropbox", "menuBarOnly": true, "running": true,
     "iconColor": "#0061FF"}
  ],
  "calendars": [
    {"id": "work", "title": "Work", "color": "#1E88E5"},
    {"id": "home", "title": "Home", "color": "#43A047"},
    {"id": "holidays", "title": "Holidays"}
  ],
  "events": [
    {"title": "Stand-up", "calendar": "work", "day": 0, "start": "09:30", "end": "09:45", "location": "Room 4"},
    {"title": "Design review", "calendar": "work", "day": 0, "start": "14:00", "end": "15:00"},
    {"title": "Dinner with Sam", "calendar": "home", "day": 0, "start": "19:30", "end": "21:00",
     "location": "Luigi's"},
    {"title": "Dentist", "calendar": "home", "day": 1, "start": "08:15", "end": "09:00"},
    {"title": "Bank holiday", "calendar": "holidays", "day": 3, "allDay": true}
  ],
  "inputSources": {
    "sources": [
      {"id": "com.apple.keylayout.US", "name": "U.S.", "languages": ["en"]},
      {"id": "com.apple.keylayout.German", "name": "German", "languages": ["de"]},
      {"id": "com.apple.inputmethod.Kotoeri.RomajiTyping.Japanese", "name": "Hiragana", "languages": ["ja"]}
    ],
    "current": "com.apple.keylayout.US"
  },
  "notifications": [
    {"app": "com.apple.mail", "title": "Alice Martin", "body": "Lunch at one? The new place on Elm Street.",
     "minutesAgo": 4},
    {"app": "com.apple.iCal", "title": "Design review", "body": "Today at 14:00, Room 2", "minutesAgo": 15},
    {"app": "com.apple.mail", "title": "Build report", "body": "All 412 checks passed.", "minutesAgo": 50,
     "presented": true, "archived": true},
    {"app": "com.spotify.client", "title": "New release", "body": "Your weekly mix is ready.",
     "minutesAgo": 180, "presented": true},
    {"app": "com.apple.Notes", "title": "Shopping", "body": "Milk, bread, coffee", "minutesAgo": 1440}
  ]
}
)json";
}

}  // namespace qvt::sim
