/*
 * Checks file listing, type icons and change notifications against real folders. The catalog tests
 * build a small tree and compare what the walk reports with it. The notification tests change
 * files while a stream is open and wait on the main loop until a callback, run on a serial queue,
 * has raised a counter. Streams are stopped by destroying them, after which the counter must stay
 * still.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/linux/CairoImages.h"
#include "platform/linux/HostFileCatalog.h"
#include "platform/linux/HostRuntime.h"
#include "platform/linux/InotifyFileEvents.h"
#include "support/MainLoop.h"

namespace qvt::host {
namespace {

namespace fs = std::filesystem;

// Owns a unique folder for the length of a test and removes it with its contents, so it must be
// declared before whatever uses the folder.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "qvt-files-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        // The overload taking an error code does not report a failed removal by throwing, which
        // would end the program if it escaped a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    void write(const std::string& relative, const std::string& text = "x") const {
        // Opening a stream does not create folders, so "Sub/Film.MOV" needs Sub made first. The
        // default text gives a file of exactly one byte, which the size check relies on.
        fs::create_directories(fs::path(path_ + "/" + relative).parent_path());
        std::ofstream(path_ + "/" + relative) << text;
    }

private:
    std::string path_;
};

TEST(HostFileCatalog, WalksLikeTheFinderSkippingHiddenFilesAndPackageContents) {
    TemporaryFolder folder;
    folder.write("Notes.txt");
    folder.write(".secret.txt");
    folder.write(".git/config");
    folder.write("Deck.key/Index.zip");
    folder.write("Sub/Film.MOV");
    CairoImages images;
    HostFileCatalog catalog(images);

    std::map<std::string, FileResourceValues> seen;
    ASSERT_TRUE(catalog.enumerate(folder.path(),
                                  [&](const std::string& path, const Result<FileResourceValues>& values) {
                                      EXPECT_TRUE(values.ok()) << path;
                                      // Drops the folder and the slash after it, so
                                      // "/tmp/f/Sub/Film.MOV" is stored as "Sub/Film.MOV" and the
                                      // expectations do not depend on the random name.
                                      if (values.ok())
                                          seen[path.substr(folder.path().size() + 1)] = values.value();
                                      return EnumerationStep::next;
                                  }));
    std::vector<std::string> paths;
    for (const auto& [path, values] : seen) paths.push_back(path);
    // The map sorts its keys, so this checks which entries were visited and not the order of the
    // walk. Deck.key appears as one entry without its Index.zip, and nothing from .git appears.
    EXPECT_EQ(paths, (std::vector<std::string>{"Deck.key", "Notes.txt", "Sub", "Sub/Film.MOV"}));
    EXPECT_TRUE(seen["Deck.key"].isPackage);
    EXPECT_TRUE(seen["Notes.txt"].isRegularFile);
    EXPECT_EQ(seen["Notes.txt"].fileSize, 1);
    EXPECT_EQ(seen["Sub/Film.MOV"].contentType, "com.apple.quicktime-movie");
    EXPECT_TRUE(catalog.conforms(*seen["Sub/Film.MOV"].contentType, TypeCategory::movie));
    EXPECT_FALSE(catalog.enumerate(folder.path() + "/missing",
                                   [](const auto&, const auto&) { return EnumerationStep::next; }));
}

TEST(HostFileCatalog, DrawsTheIconOfAFilesTypeFromTheIconTheme) {
    if (!fs::is_directory("/usr/share/icons/Adwaita/32x32/mimetypes"))
        GTEST_SKIP() << "no Adwaita icon theme";
    CairoImages images;
    HostFileCatalog catalog(images);
    auto png = catalog.iconPNG("/home/someone/Documents/report.pdf", 32);
    ASSERT_TRUE(png.ok()) << png.error().message;
    // A PNG starts with an 8-byte signature whose second byte is 'P', so this tells a real image
    // from empty or foreign data.
    ASSERT_GT(png.value().size(), 8u);
    EXPECT_EQ(png.value()[1], 'P');
    HostFileCatalog themeless(images, "/nonexistent-theme");
    EXPECT_EQ(themeless.iconPNG("/a/report.pdf", 32).error().code, "icon_unavailable");
}

TEST(InotifyFileEvents, ReportsChangesBelowTheFoldersIncludingFoldersMadeLater) {
    TemporaryFolder folder;
    folder.write("Existing/a.txt");
    HostRuntime runtime;
    auto queue = runtime.makeSerialQueue("test.file-events", QualityOfService::utility);
    // Raised on the serial queue and read by the test's thread, hence atomic.
    std::atomic<int> calls = 0;
    InotifyFileEvents events;
    auto stream = events.startStream({folder.path()}, 0.05, queue, [&] { ++calls; });
    ASSERT_TRUE(stream.ok()) << stream.error().message;

    folder.write("Existing/b.txt");
    ASSERT_TRUE(test::MainLoop::runUntil([&] { return calls >= 1; }));
    fs::create_directories(folder.path() + "/New/Deeper");
    ASSERT_TRUE(test::MainLoop::runUntil([&] { return calls >= 2; }));
    // Making two nested folders may cause more than one callback, so the next wait compares with
    // the count at this point and not with a fixed number.
    int before = calls;
    // The folder did not exist when the stream started, so this is noticed only if new folders are
    // followed too.
    folder.write("New/Deeper/c.txt");
    EXPECT_TRUE(test::MainLoop::runUntil([&] { return calls > before; }));

    // The stream must be gone before the count is taken, or a last callback could still change it.
    stream.value().reset();
    int stopped = calls;
    folder.write("Existing/d.txt");
    test::MainLoop::drain();
    // An empty sync returns after the work queued before it, so a late callback would have been
    // counted by the comparison below.
    queue->sync([] {});
    EXPECT_EQ(calls, stopped);
}

TEST(InotifyFileEvents, AStreamWithNothingToFollowFails) {
    HostRuntime runtime;
    InotifyFileEvents events;
    auto stream = events.startStream({"/nonexistent/folder"}, 0.1,
                                     runtime.makeSerialQueue("test.none", QualityOfService::utility), [] {});
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error().code, "stream_failed");
}

}  // namespace
}  // namespace qvt::host
