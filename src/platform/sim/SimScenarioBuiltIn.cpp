/*
 * Supplies the default desktop as JSON text built into the program, so a scenario is at hand
 * without reading a file. Nothing is checked here: an unknown key or a wrong type shows only when
 * the text is parsed. Sections refer to each other by identifier, so a renamed application,
 * calendar or input source must be renamed in the Dock tiles, events, notifications and "current"
 * entry that use it. Event days and the ages of documents and notifications are relative, so the
 * desktop looks equally recent whenever it is applied.
 */
#include "platform/sim/SimScenarioBuiltIn.h"

namespace qvt::sim {

// A Mac as many people leave it: the Dock at the bottom, always shown, with its usual tiles; a few
// applications at work (Safari in front with three windows, Music minimised) and a tray of menu-bar
// helpers, two of whose icons take a while to decode and one without an icon of its own; the shell
// may record the screen, so the taskbar's window previews show the windows. Some fifty applications
// are installed, in the system's folders, in folders of their own under /Applications and in the
// user's own Applications folder, where a copy of Firefox also lies.
std::string_view builtInScenarioText() {
    return R"json({
  "scenario": 1,
  "name": "A working day",
  "privacy": ["accessibility", "screenRecording"],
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
     "iconColor": "#0061FF"},
    {"name": "Amphetamine", "bundleIdentifier": "com.if.Amphetamine", "menuBarOnly": true, "running": true,
     "iconColor": "#F29D38"},
    {"name": "Itsycal", "bundleIdentifier": "com.mowglii.ItsycalApp", "menuBarOnly": true, "running": true,
     "iconColor": "#E0413A"},
    {"name": "Stats", "bundleIdentifier": "eu.exelban.Stats", "menuBarOnly": true, "running": true,
     "iconColor": "#30B158", "iconDelay": 2.0},
    {"name": "Maccy", "bundleIdentifier": "org.p0deje.Maccy", "menuBarOnly": true, "running": true,
     "iconColor": "#8E5BD9", "iconDelay": 1.0},
    {"name": "Sync Agent", "bundleIdentifier": "com.example.syncagent", "menuBarOnly": true, "running": true},
    {"name": "Google Chrome", "bundleIdentifier": "com.google.Chrome", "iconColor": "#4285F4"},
    {"name": "Firefox", "bundleIdentifier": "org.mozilla.firefox", "iconColor": "#FF7139",
     "alsoIn": ["/Users/user/Applications"]},
    {"name": "Slack", "bundleIdentifier": "com.tinyspeck.slackmacgap", "iconColor": "#4A154B"},
    {"name": "zoom.us", "bundleIdentifier": "us.zoom.xos", "iconColor": "#2D8CFF"},
    {"name": "Microsoft Word", "bundleIdentifier": "com.microsoft.Word", "iconColor": "#2B579A"},
    {"name": "Microsoft Excel", "bundleIdentifier": "com.microsoft.Excel", "iconColor": "#217346"},
    {"name": "Microsoft PowerPoint", "bundleIdentifier": "com.microsoft.Powerpoint", "iconColor": "#D24726"},
    {"name": "Microsoft Outlook", "bundleIdentifier": "com.microsoft.Outlook", "iconColor": "#0078D4"},
    {"name": "1Password", "bundleIdentifier": "com.1password.1password", "iconColor": "#0572EC"},
    {"name": "Figma", "bundleIdentifier": "com.figma.Desktop", "iconColor": "#A259FF"},
    {"name": "Notion", "bundleIdentifier": "notion.id", "iconColor": "#222222"},
    {"name": "Docker", "bundleIdentifier": "com.docker.docker", "iconColor": "#2496ED"},
    {"name": "iTerm", "bundleIdentifier": "com.googlecode.iterm2", "iconColor": "#3C3C3C"},
    {"name": "Xcode", "bundleIdentifier": "com.apple.dt.Xcode", "iconColor": "#1575F9"},
    {"name": "Discord", "bundleIdentifier": "com.hnc.Discord", "iconColor": "#5865F2"},
    {"name": "VLC", "bundleIdentifier": "org.videolan.vlc", "iconColor": "#FF8800"},
    {"name": "The Unarchiver", "bundleIdentifier": "com.macpaw.site.theunarchiver", "iconColor": "#C98A3C"},
    {"name": "Keynote", "bundleIdentifier": "com.apple.iWork.Keynote", "iconColor": "#1B7CF2"},
    {"name": "Pages", "bundleIdentifier": "com.apple.iWork.Pages", "iconColor": "#F7A23B"},
    {"name": "Numbers", "bundleIdentifier": "com.apple.iWork.Numbers", "iconColor": "#2FB454"},
    {"name": "Adobe Photoshop 2024", "bundleIdentifier": "com.adobe.Photoshop", "folder": "/Applications/Adobe Photoshop 2024", "iconColor": "#31A8FF"},
    {"name": "Adobe Illustrator 2024", "bundleIdentifier": "com.adobe.illustrator", "folder": "/Applications/Adobe Illustrator 2024", "iconColor": "#FF9A00"},
    {"name": "CleanShot X", "bundleIdentifier": "pl.maketheweb.cleanshotx", "folder": "/Applications/Setapp", "iconColor": "#6E5BFF"},
    {"name": "Obsidian", "bundleIdentifier": "md.obsidian", "folder": "/Users/user/Applications", "iconColor": "#7C3AED"},
    {"name": "App Store", "bundleIdentifier": "com.apple.AppStore", "folder": "/System/Applications", "iconColor": "#0D96F6"},
    {"name": "Photos", "bundleIdentifier": "com.apple.Photos", "folder": "/System/Applications", "iconColor": "#F4B400"},
    {"name": "Maps", "bundleIdentifier": "com.apple.Maps", "folder": "/System/Applications", "iconColor": "#34A853"},
    {"name": "Messages", "bundleIdentifier": "com.apple.MobileSMS", "folder": "/System/Applications", "iconColor": "#34C759"},
    {"name": "FaceTime", "bundleIdentifier": "com.apple.FaceTime", "folder": "/System/Applications", "iconColor": "#30D158"},
    {"name": "Reminders", "bundleIdentifier": "com.apple.reminders", "folder": "/System/Applications", "iconColor": "#FF9500"},
    {"name": "Preview", "bundleIdentifier": "com.apple.Preview", "folder": "/System/Applications", "iconColor": "#5AC8FA"},
    {"name": "TextEdit", "bundleIdentifier": "com.apple.TextEdit", "folder": "/System/Applications", "iconColor": "#A2A2A2"},
    {"name": "Contacts", "bundleIdentifier": "com.apple.AddressBook", "folder": "/System/Applications", "iconColor": "#B08D57"},
    {"name": "Podcasts", "bundleIdentifier": "com.apple.podcasts", "folder": "/System/Applications", "iconColor": "#9933CC"},
    {"name": "Books", "bundleIdentifier": "com.apple.iBooksX", "folder": "/System/Applications", "iconColor": "#FF9F0A"},
    {"name": "Calculator", "bundleIdentifier": "com.apple.calculator", "folder": "/System/Applications", "iconColor": "#505050"},
    {"name": "Weather", "bundleIdentifier": "com.apple.weather", "folder": "/System/Applications", "iconColor": "#1E88E5"},
    {"name": "Activity Monitor", "bundleIdentifier": "com.apple.ActivityMonitor", "folder": "/System/Applications/Utilities", "iconColor": "#3A3A3C"},
    {"name": "Disk Utility", "bundleIdentifier": "com.apple.DiskUtility", "folder": "/System/Applications/Utilities", "iconColor": "#8E8E93"},
    {"name": "Console", "bundleIdentifier": "com.apple.Console", "folder": "/System/Applications/Utilities", "iconColor": "#48484A"},
    {"name": "Screenshot", "bundleIdentifier": "com.apple.screenshot.launcher", "folder": "/System/Applications/Utilities", "iconColor": "#636366"}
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
  "documents": [
    {"path": "Documents/Quarterly Report.pdf", "hoursAgo": 2, "contentType": "com.adobe.pdf"},
    {"path": "Documents/Budget 2027.numbers", "hoursAgo": 26},
    {"path": "Desktop/Screenshot of the taskbar.png", "hoursAgo": 5, "contentType": "public.png"},
    {"path": "Downloads/Release notes.txt", "hoursAgo": 50, "contentType": "public.plain-text"}
  ],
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
