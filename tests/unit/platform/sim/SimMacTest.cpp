/*
 * Exercises one simulated Mac across its parts: bundles, scripts, consent, calendar and, above
 * all, the disk. That disk is a real folder which lives as long as its SimMac, so tests also work
 * behind its back with std::filesystem to plant links, append or rename. Paths outside the disk's
 * root read as absent and refuse changes. Permissions are set through the privacy part between
 * calls, and calendar answers arrive only once the runtime has run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/SimMac.h"

namespace qvt::sim {
namespace {

constexpr SimBitmap::Pixel kRed{255, 0, 0, 255};

TEST(SimMac, InstalledApplicationIsARealBundleFolderReadBack) {
    SimMac mac;
    auto path = mac.workspace.installApp({.name = "Spotify",
                                          .bundleIdentifier = "com.spotify.client",
                                          .iconFile = "AppIcon",
                                          .resources = {{"AppIcon.icns", SimImages::solidPNG(16, kRed)}},
                                          .extraInfo = {{"CFBundleShortVersionString", "1.2.3"}}});
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(*path, mac.files.applicationsDirectory() + "/Spotify.app");
    EXPECT_EQ(mac.workspace.pathForApplication("com.spotify.client"), *path);

    // Read back from the folder by path, so these checks cover what installApp wrote and not what
    // it was given.
    auto bundle = mac.bundles.bundleAt(*path);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->identifier, "com.spotify.client");
    EXPECT_EQ(bundle->infoString("CFBundleIconFile"), "AppIcon");
    EXPECT_EQ(bundle->infoString("CFBundleShortVersionString"), "1.2.3");
    EXPECT_EQ(mac.bundles.pathForResource(*bundle, "AppIcon.icns"),
              *path + "/Contents/Resources/AppIcon.icns");
    EXPECT_EQ(mac.bundles.pathForResource(*bundle, "Missing.icns"), std::nullopt);
    // Info.plist does exist one folder above Resources. The empty answer shows that a resource
    // name cannot climb out of that folder.
    EXPECT_EQ(mac.bundles.pathForResource(*bundle, "../Info.plist"), std::nullopt);

    auto image = mac.images.loadImage(*path + "/Contents/Resources/AppIcon.icns");
    ASSERT_TRUE(image.ok());
    EXPECT_EQ((*image)->pixelWidth(), 16);
}

TEST(SimMac, FolderWithoutInfoPlistOpensAsBundleWithoutDictionary) {
    SimMac mac;
    auto path = mac.files.root() + "/Broken.app";
    ASSERT_TRUE(mac.files.makeDirectory(path + "/Contents/Resources").ok());
    auto bundle = mac.bundles.bundleAt(path);
    // An existing folder is enough to be a bundle, so callers must check infoDictionary before
    // they rely on it. Only a missing folder gives no bundle at all.
    ASSERT_TRUE(bundle.has_value());
    EXPECT_FALSE(bundle->infoDictionary.has_value());
    EXPECT_FALSE(mac.bundles.bundleAt(mac.files.root() + "/Nothing.app").has_value());
}

TEST(SimMac, ScriptToApplicationLaunchesItAndAsksForConsentOnce) {
    SimMac mac;
    ASSERT_TRUE(mac.workspace.installApp({.name = "Music", .bundleIdentifier = "com.apple.Music"}).ok());
    // Sets what the user will answer when asked. It has to come before the script, because the
    // prompt is raised and answered within run.
    mac.privacy.setAutomationAnswer(AutomationConsent::denied);

    auto first = mac.appleScript.run("tell application \"Music\" to get name");
    EXPECT_EQ(first.kind, AppleScriptOutcome::Kind::failed);
    EXPECT_EQ(first.errorNumber, kAppleEventNotPermitted);
    // The application is launched even though the script was then refused.
    EXPECT_TRUE(mac.workspace.isRunning("com.apple.Music"));

    // Changes only the answer to a future prompt. Consent for Music is already on record, so no
    // second prompt appears and the count stays at 1.
    mac.privacy.setAutomationAnswer(AutomationConsent::granted);
    auto second = mac.appleScript.run("tell application \"Music\" to get name");
    EXPECT_EQ(second.errorNumber, kAppleEventNotPermitted);  // the refusal stands until changed in Settings
    EXPECT_EQ(mac.privacy.automationPromptCount("com.apple.Music"), 1);

    // Overwrites the recorded decision for this one application without a prompt, as a change in
    // Settings would.
    mac.privacy.setAutomationConsent("com.apple.Music", AutomationConsent::granted);
    auto third = mac.appleScript.run("tell application \"Music\" to get name");
    EXPECT_EQ(third.kind, AppleScriptOutcome::Kind::succeeded);
    EXPECT_EQ(third.result, "Music");
}

TEST(SimMac, ScriptAskingWhetherRunningLaunchesNothing) {
    SimMac mac;
    ASSERT_TRUE(mac.workspace.installApp({.name = "Spotify", .bundleIdentifier = "com.spotify.client"}).ok());
    // The condition is false, so the tell part is skipped: the script succeeds without a launch
    // and without asking for consent.
    auto outcome = mac.appleScript.run(
        "if application \"Spotify\" is running then tell application \"Spotify\" to playpause");
    EXPECT_EQ(outcome.kind, AppleScriptOutcome::Kind::succeeded);
    EXPECT_FALSE(mac.workspace.isRunning("com.spotify.client"));
    EXPECT_EQ(mac.privacy.automationPromptCount("com.spotify.client"), 0);
}

TEST(SimMac, ProtectedLocationsNeedFullDiskAccessAndDeniedPathsStayUnreadable) {
    SimMac mac;
    auto db = mac.files.homeDirectory() + "/Library/Group Containers/group.com.apple.usernoted/db2/db";
    auto notes = mac.files.homeDirectory() + "/Documents/notes.txt";
    ASSERT_TRUE(mac.files.writeFile(db, "sqlite").ok());
    ASSERT_TRUE(mac.files.writeFile(notes, "text").ok());

    // Existence stays visible without Full Disk Access; only reading is refused, and with a code
    // of its own.
    EXPECT_TRUE(mac.files.fileExists(db));
    EXPECT_FALSE(mac.files.isReadableFile(db));
    EXPECT_EQ(mac.files.readFile(db).error().code, "permission_denied");
    // Takes effect at once for a file that is already there; nothing has to be reopened.
    mac.privacy.grant(PrivacyService::fullDiskAccess);
    EXPECT_TRUE(mac.files.isReadableFile(db));

    // The roundabout spelling must deny the same folder as the plain one. The denial also covers
    // what lies inside, and allowReading lifts it below under the plain path.
    mac.files.denyReading(mac.files.homeDirectory() + "/Documents/../Documents");
    EXPECT_FALSE(mac.files.isReadableFile(notes));
    // Denying one folder leaves the rest readable, including the protected location granted above.
    EXPECT_TRUE(mac.files.isReadableFile(mac.files.homeDirectory() + "/Library/Group Containers/"
                                                                     "group.com.apple.usernoted/db2/db"));
    mac.files.allowReading(mac.files.homeDirectory() + "/Documents");
    EXPECT_TRUE(mac.files.isReadableFile(notes));
    EXPECT_FALSE(mac.files.isReadableFile(mac.files.homeDirectory() + "/Documents"));  // a folder is no file
}

TEST(SimMac, NothingOfThisMachineOutsideTheDiskExistsOrReads) {
    SimMac mac;
    const std::string home = mac.files.homeDirectory();
    ASSERT_TRUE(mac.files.writeFile(home + "/Documents/notes.txt", "text").ok());
    // Links made behind the simulated disk's back: both lie inside the root, but following them
    // leads out of it.
    std::filesystem::create_directory_symlink("/etc", home + "/Documents/host-etc");
    std::filesystem::create_symlink("/etc/passwd", home + "/Documents/passwd");
    // The ways out that must stay shut: absolute paths of the host, climbing above the root with
    // "..", passing through a linked folder, a linked file, and a relative path.
    const std::string outside[] = {
        "/etc/passwd",
        "/root",
        "/etc",
        mac.files.root() + "/../../etc/passwd",
        home + "/Documents/host-etc/passwd",
        home + "/Documents/passwd",
        "etc/passwd",
    };
    for (const auto& path : outside) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(mac.files.fileExists(path));
        EXPECT_FALSE(mac.files.isReadableFile(path));
        // The code is the one for an absent file, not for a refused one, so the host's files are
        // not even revealed to exist.
        EXPECT_EQ(mac.files.readFile(path).error().code, "not_found");
        EXPECT_FALSE(mac.files.modificationTime(path).has_value());
        auto facts = mac.files.fileFacts(path);
        // Absence is no error here: the call succeeds and its optional is empty, so both levels
        // have to be checked.
        ASSERT_TRUE(facts.ok());
        EXPECT_FALSE(facts->has_value());
        EXPECT_FALSE(mac.files.contentsOfDirectory(path, HiddenFiles::include).ok());
        EXPECT_FALSE(mac.files.resolvedPath(path));
    }
    // A ".." is fine as long as the resolved path stays on the disk.
    EXPECT_TRUE(mac.files.isReadableFile(home + "/Documents/../Documents/notes.txt"));
    EXPECT_EQ(mac.files.resolvedPath(home + "/Documents/../Documents/notes.txt"),
              (ResolvedPath{std::filesystem::canonical(home + "/Documents/notes.txt").string(), true}));
    EXPECT_TRUE(mac.files.contentsOfDirectory(home + "/Documents", HiddenFiles::include).ok());
}

TEST(SimMac, FileFactsTellAFileReplacedUnderItsNameFromOneRewrittenInPlace) {
    SimMac mac;
    const std::string path = mac.files.homeDirectory() + "/Documents/notes.txt";
    auto missing = mac.files.fileFacts(path);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());

    ASSERT_TRUE(mac.files.writeFile(path, "text").ok());
    auto first = mac.files.fileFacts(path);
    ASSERT_TRUE(first.ok() && first->has_value());
    EXPECT_EQ((*first)->size, 4);

    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the facts are read. Five characters added to four give the size of 9.
        std::ofstream(path, std::ios::app) << " more";
    }
    auto appended = mac.files.fileFacts(path);
    ASSERT_TRUE(appended.ok() && appended->has_value());
    EXPECT_EQ((*appended)->inode, (*first)->inode);
    EXPECT_EQ((*appended)->size, 9);

    // Written beside the old file and then renamed over it. Both files exist at the same moment,
    // so their inodes must differ; deleting and recreating the file could hand back the same
    // number.
    const std::string replacement = path + ".new";
    ASSERT_TRUE(mac.files.writeFile(replacement, "other").ok());
    std::filesystem::rename(replacement, path);
    auto replaced = mac.files.fileFacts(path);
    ASSERT_TRUE(replaced.ok() && replaced->has_value());
    EXPECT_NE((*replaced)->inode, (*first)->inode);
}

TEST(SimMac, DisksLeftBehindByEndedRunsAreRemovedAndDisksInUseStay) {
    namespace fs = std::filesystem;
    // mkdtemp fills in the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qvt-disks-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    // Lays out a folder shaped like a simulated disk. The lock file is closed again at once, so it
    // exists but nobody holds a lock on it.
    auto makeDisk = [&](const std::string& name, bool withLock) {
        fs::create_directories(folder / name / "Users/user");
        if (withLock) std::ofstream(folder / name / ".qvt-disk-lock");
    };
    makeDisk("qvt-sim-ended", true);
    makeDisk("qvt-sim-nolock", false);
    makeDisk("unrelated", true);
    makeDisk("qvt-sim-inuse", true);
    // Stands in for a running process. flock locks belong to the open file, so a second open in
    // this same process conflicts just as one from another process would.
    const int held = ::open((folder / "qvt-sim-inuse/.qvt-disk-lock").c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Only the ended disk meets every condition: the name prefix, a lock file, and no holder of
    // its lock. Each of the others fails exactly one of them.
    EXPECT_EQ(SimFileSystem::removeStaleDisks(folder.string()), 1);
    EXPECT_FALSE(fs::exists(folder / "qvt-sim-ended"));
    EXPECT_TRUE(fs::exists(folder / "qvt-sim-nolock"));
    EXPECT_TRUE(fs::exists(folder / "unrelated"));
    EXPECT_TRUE(fs::exists(folder / "qvt-sim-inuse"));
    ::close(held);

    SimMac mac;
    const std::string root = mac.files.root();
    // Without an argument the default location is cleaned, here while this Mac's own disk is in
    // use.
    SimFileSystem::removeStaleDisks();
    EXPECT_TRUE(fs::exists(root + "/Users/user")) << "a live disk stays";
    fs::remove_all(folder);
}

TEST(SimMac, CalendarRequestWaitsForTheUsersAnswer) {
    SimMac mac;
    auto store = mac.calendar.makeEventStore();
    std::vector<bool> answers;
    store->requestFullAccessToEvents([&](bool granted) { answers.push_back(granted); });
    store->requestFullAccessToEvents([&](bool granted) { answers.push_back(granted); });
    mac.runtime.runUntilIdle();
    EXPECT_TRUE(answers.empty());
    // Two requests wait on a single prompt: the second joins the open question instead of asking
    // the user again.
    EXPECT_EQ(mac.calendar.waitingRequests(), 2);
    EXPECT_EQ(mac.calendar.accessPromptCount(), 1);

    // One answer settles both waiting requests; their callbacks then run from the main queue.
    mac.calendar.answerAccessPrompt(CalendarAuthorization::fullAccess);
    mac.runtime.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_EQ(mac.calendar.authorizationStatusForEvents(), CalendarAuthorization::fullAccess);
}

TEST(SimMac, OpensOnlyURLsSomeApplicationHandles) {
    SimMac mac;
    EXPECT_TRUE(
        mac.workspace.openURL("x-apple.systemsettings:com.apple.preference.security?Privacy_AllFiles"));
    // This text has no scheme at all, while the next one has a scheme that no application handles.
    EXPECT_FALSE(mac.workspace.openURL("not a url"));
    EXPECT_FALSE(mac.workspace.openURL("unknown-scheme:thing"));
    mac.workspace.setURLSchemeHandled("x-apple.systemsettings", false);
    EXPECT_FALSE(mac.workspace.openURL("x-apple.systemsettings:com.apple.preference.security"));
    // Refused URLs leave no record, so the one opened before the scheme was switched off is the
    // only entry.
    EXPECT_EQ(
        mac.workspace.openedURLs(),
        (std::vector<std::string>{"x-apple.systemsettings:com.apple.preference.security?Privacy_AllFiles"}));
}

TEST(SimMac, DiskIsRemovedWithTheMac) {
    std::string root;
    {
        SimMac mac;
        root = mac.files.root();
        ASSERT_TRUE(mac.files.writeFile(root + "/a/b.txt", "x").ok());
    }
    SimMac other;
    EXPECT_FALSE(other.files.fileExists(root));
}

TEST(SimMac, DiskNeverChangesAnythingOutsideItsRoot) {
    SimMac mac;
    const std::string root = mac.files.root();
    // For a root /tmp/d this gives /tmp/d-sibling/file.txt. A plain comparison of leading text
    // would take it for a path on the disk.
    const std::string outside = root + "-sibling/file.txt";  // shares the root's prefix, not its folder
    for (const std::string& path : {std::string("/System/Applications/Calculator.app/Contents/Info.plist"),
                                    outside, root + "/../escaped.txt", std::string("relative/file.txt")}) {
        SCOPED_TRACE(path);
        auto written = mac.files.writeFile(path, "x");
        ASSERT_FALSE(written.ok());
        // All three operations refuse with the same code, whether the path is absolute, climbs out
        // with ".." or is relative.
        EXPECT_EQ(written.error().code, "outside_disk");
        EXPECT_EQ(mac.files.makeDirectory(path).error().code, "outside_disk");
        EXPECT_EQ(mac.files.remove(path).error().code, "outside_disk");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The root itself is protected too, although it is not outside the disk.
    EXPECT_FALSE(mac.files.remove(root).ok());
    EXPECT_TRUE(std::filesystem::is_directory(root));
    // A system folder is writable once it lies under the root: what counts is the place on the
    // host, not the name.
    EXPECT_TRUE(mac.files.writeFile(root + "/System/Library/x.txt", "x").ok());
}

}  // namespace
}  // namespace qvt::sim
