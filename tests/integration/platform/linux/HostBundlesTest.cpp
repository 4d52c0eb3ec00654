/*
 * Checks how application bundles are located and read on Linux, using fixture bundles on disk. The
 * main bundle is derived from an executable's path, while bundleAt takes a folder directly; both
 * give a BundleInfo, whose resource path is then the starting point for resource lookup. The two
 * differ when there is no readable Info.plist: the main bundle gets an empty dictionary, a bundle
 * opened by path gets none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/HostBundles.h"

namespace qvt::host {
namespace {

// The macro must expand to a string literal, because it is joined to "/bundles" at compile time.
const std::string kBundles = QVT_TEST_DATA "/bundles";

TEST(HostBundles, TheMainBundleEnclosesTheExecutable) {
    HostBundles bundles(kBundles + "/Fixture.app/Contents/MacOS/fixture");
    BundleInfo main = bundles.mainBundle();
    EXPECT_EQ(main.path, kBundles + "/Fixture.app");
    EXPECT_EQ(main.identifier, std::optional<std::string>("com.quorvantile.fixture"));
    EXPECT_EQ(main.infoString("CFBundleShortVersionString"), std::optional<std::string>("2.3.4"));
    EXPECT_EQ(main.infoString("CFBundleVersion"), std::optional<std::string>("567"));
    EXPECT_EQ(main.infoString("LSUIElement"), std::nullopt) << "a boolean is not a string";
    EXPECT_EQ(main.infoDictionary->find("LSUIElement")->asBool(), true);
    EXPECT_EQ(main.resourcePath, kBundles + "/Fixture.app/Contents/Resources");
}

TEST(HostBundles, AnExecutableOutsideABundleHasAnEmptyInfoDictionary) {
    struct Case {
        const char* name;
        std::string executable;
        std::string folder;
    };
    // Each row breaks one part of the expected layout: no bundle folders at all, a real .app but
    // the file is under Resources, and Contents/MacOS below a folder without the .app ending. All
    // fall back to the executable's own folder.
    const Case cases[] = {
        {"plainFolder", "/usr/bin/env", "/usr/bin"},
        {"macOSFolderOutsideABundle", kBundles + "/Bare.app/Contents/Resources/readme.txt",
         kBundles + "/Bare.app/Contents/Resources"},
        {"notAnAppFolder", "/opt/Tool/Contents/MacOS/tool", "/opt/Tool/Contents/MacOS"},
    };
    for (const auto& c : cases) {
        BundleInfo main = HostBundles(c.executable).mainBundle();
        EXPECT_EQ(main.path, c.folder) << c.name;
        EXPECT_EQ(main.identifier, std::nullopt) << c.name;
        // This must stop the test on failure, as the next line dereferences the dictionary.
        ASSERT_TRUE(main.infoDictionary) << c.name;
        EXPECT_EQ(*main.infoDictionary, PlistValue::dictionary()) << c.name;
        EXPECT_EQ(main.infoString("CFBundleShortVersionString"), std::nullopt) << c.name;
    }
}

TEST(HostBundles, TheRunningTestIsNotInsideABundle) {
    BundleInfo main = HostBundles().mainBundle();
    // The main bundle's path falls back to the folder of the running program, so the test binary
    // itself must be found there.
    EXPECT_TRUE(std::filesystem::exists(main.path + "/qvt_integration_tests")) << main.path;
    EXPECT_EQ(main.identifier, std::nullopt);
}

TEST(HostBundles, BundleAtReadsTheInfoPlistInEitherFormat) {
    struct Case {
        const char* name;
        std::string path;
        bool isBundle;
        std::optional<std::string> identifier;
        bool hasInfo;
    };
    // Being a bundle and having readable information are separate: Broken.app and Bare.app are
    // still bundles, without identifier or dictionary. A missing folder, a plain file and an empty
    // path are not bundles.
    const Case cases[] = {
        {"xml", kBundles + "/Fixture.app", true, "com.quorvantile.fixture", true},
        {"binary", kBundles + "/Binary.app", true, "com.quorvantile.binary", true},
        {"unreadableInfo", kBundles + "/Broken.app", true, std::nullopt, false},
        {"noInfo", kBundles + "/Bare.app", true, std::nullopt, false},
        {"missing", kBundles + "/Missing.app", false, std::nullopt, false},
        {"aFile", kBundles + "/Fixture.app/Contents/Info.plist", false, std::nullopt, false},
        {"empty", "", false, std::nullopt, false},
    };
    // The executable plays no part in bundleAt, so any path outside the fixtures will do.
    HostBundles bundles("/usr/bin/env");
    for (const auto& c : cases) {
        auto bundle = bundles.bundleAt(c.path);
        ASSERT_EQ(bundle.has_value(), c.isBundle) << c.name;
        if (!bundle) continue;
        EXPECT_EQ(bundle->path, c.path) << c.name;
        EXPECT_EQ(bundle->identifier, c.identifier) << c.name;
        EXPECT_EQ(bundle->infoDictionary.has_value(), c.hasInfo) << c.name;
        EXPECT_EQ(bundle->resourcePath, c.path + "/Contents/Resources") << c.name;
    }
    EXPECT_EQ(bundles.bundleAt(kBundles + "/Binary.app")->infoString("CFBundleIconFile"),
              std::optional<std::string>("Binary"));
}

TEST(HostBundles, ResourcesAreFoundInTheResourceFolderThenItsLocalisations) {
    HostBundles bundles("/usr/bin/env");
    BundleInfo fixture = *bundles.bundleAt(kBundles + "/Fixture.app");
    const std::string resources = fixture.resourcePath;
    struct Case {
        const char* fileName;
        std::optional<std::string> expected;
    };
    // The resource folder itself comes first, then Base.lproj, then the other localisations. The
    // last rows must find nothing even where something exists: en.lproj is a folder, and
    // ../Info.plist would leave the resource folder and reach a real file.
    const Case cases[] = {
        {"AppIcon.icns", resources + "/AppIcon.icns"},
        {"Main.strings", resources + "/Base.lproj/Main.strings"},  // Base before English
        {"Only.strings", resources + "/de.lproj/Only.strings"},    // then by name
        {"French.strings", resources + "/fr.lproj/French.strings"},
        {"Missing.png", std::nullopt},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"en.lproj", std::nullopt},
        {"../Info.plist", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundles.pathForResource(fixture, c.fileName), c.expected) << c.fileName;
}

}  // namespace
}  // namespace qvt::host
