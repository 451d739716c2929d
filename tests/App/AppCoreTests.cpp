#include <gtest/gtest.h>

#include "DiskMap/CommandLineScanPath.h"
#include "Tools/TavrikTool.h"
#include "App/TerminationHook.h"

#include <stdexcept>
#include <string>
#include <vector>

TEST(CommandLineScanPath, ValueAfterTheFirstScanFlag) {
    using Args = std::vector<std::string>;
    struct Row {
        Args arguments;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows = {
        {{"Tavrik"}, std::nullopt},
        {{"Tavrik", "--scan"}, std::nullopt},
        {{"Tavrik", "--scan", "/a"}, "/a"},
        {{"Tavrik", "--scan", "/a", "--scan", "/b"}, "/a"},
        {{"Tavrik", "--scan", "-v"}, "-v"},
        {{"Tavrik", "--scan", ""}, ""},
        {{"Tavrik", "--SCAN", "/a", "/b"}, std::nullopt},
        {{"Tavrik", "-platform", "offscreen", "--scan", "rel/dir"}, "rel/dir"},
        // Without "--scan": the one plain argument, as "Open With" passes a folder.
        {{"Tavrik", "/srv/media files"}, "/srv/media files"},
        {{"Tavrik", "rel/dir"}, "rel/dir"},
        {{"Tavrik", "--reverse", "/a"}, "/a"},
        {{"Tavrik", "/a", "/b"}, std::nullopt},
        {{"Tavrik", "/a", "--scan", "/b"}, "/b"},
        {{"Tavrik", "-v"}, std::nullopt},
        {{"Tavrik", ""}, std::nullopt},
        {{"Tavrik", "notes:2024"}, "notes:2024"},
        // The %u form: a local file address, its escapes decoded to the name's own bytes.
        {{"Tavrik", "file:///srv/media%20files"}, "/srv/media files"},
        {{"Tavrik", "FILE://localhost/srv/caf%C3%A9/"}, "/srv/caf\xC3\xA9/"},
        {{"Tavrik", "file:/srv/%FFname"}, "/srv/\xFFname"},
        {{"Tavrik", "file:///srv/a%23b?x=1#top"}, "/srv/a#b"},
        {{"Tavrik", "file://server/share"}, std::nullopt},
        {{"Tavrik", "file:relative"}, std::nullopt},
        {{"Tavrik", "file:///srv/%2"}, std::nullopt},
        {{"Tavrik", "file:///srv/%00x"}, std::nullopt},
        {{"Tavrik", "smb://server/share"}, std::nullopt},
        {{"Tavrik", "https://example.com/"}, std::nullopt},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& argument : row.arguments) shown += " '" + argument + "'";
        EXPECT_EQ(commandLineScanPath(row.arguments), row.expected) << shown;
    }
}

TEST(CommandLineScanPath, AbsoluteFormForHandingOver) {
    EXPECT_EQ(absoluteScanPath("/data/./x/../y/", "/home/u"), "/data/y");
    EXPECT_EQ(absoluteScanPath("projects/../music", "/home/u"), "/home/u/music");
    EXPECT_EQ(absoluteScanPath("..", "/home/u"), "/home");
    EXPECT_EQ(absoluteScanPath("", "/home/u"), "/home/u");
    EXPECT_EQ(absoluteScanPath(".", "/"), "/");
}

TEST(TavrikTool, RawValuesAreExact) {
    EXPECT_EQ(rawValue(TavrikTool::duplicates), "duplicates");
    for (TavrikTool tool : kAllTavrikTools)
        EXPECT_EQ(tavrikToolFromRawValue(rawValue(tool)), tool);
    EXPECT_EQ(tavrikToolFromRawValue("aiStorage"), TavrikTool::aiStorage);
    EXPECT_EQ(tavrikToolFromRawValue("Duplicates"), std::nullopt);
    EXPECT_EQ(tavrikToolFromRawValue("aistorage"), std::nullopt);
    EXPECT_EQ(tavrikToolFromRawValue(""), std::nullopt);
}

TEST(TerminationHook, RunsStagesInFlushOrderWhateverTheRegistrationOrder) {
    TerminationHook hook;
    std::vector<std::string> ran;
    hook.add(TerminationStage::activityFlush, [&] { ran.push_back("activity"); });
    hook.add(TerminationStage::widgetDigestFlush, [&] { ran.push_back("digest"); });
    hook.add(TerminationStage::markInterruptedScanStopped, [&] { ran.push_back("mark"); });
    hook.add(TerminationStage::scanCacheFlush, [&] { ran.push_back("scan cache"); });
    hook.add(TerminationStage::scanCacheFlush, [&] { ran.push_back("scan cache 2"); });
    hook.add(TerminationStage::markInterruptedScanStopped, {});
    EXPECT_FALSE(hook.hasRun());
    hook.run();
    EXPECT_EQ(ran, (std::vector<std::string>{"scan cache", "scan cache 2", "mark", "digest", "activity"}));
    hook.run();
    EXPECT_EQ(ran.size(), 5u) << "a second quit path must not flush again";
    EXPECT_TRUE(hook.hasRun());
}

TEST(TerminationHook, AFailingStepDoesNotSkipTheLaterFlushes) {
    TerminationHook hook;
    std::vector<std::string> ran;
    hook.add(TerminationStage::scanCacheFlush, [] { throw std::runtime_error("disk full"); });
    hook.add(TerminationStage::activityFlush, [&] { ran.push_back("activity"); });
    hook.run();
    EXPECT_EQ(ran, (std::vector<std::string>{"activity"}));
}
