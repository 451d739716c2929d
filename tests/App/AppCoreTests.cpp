#include <gtest/gtest.h>

#include "DiskMap/CommandLineFolder.h"
#include "Support/TempDir.h"
#include "Tools/TavrikTool.h"
#include "App/TerminationHook.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

using tavrik::test::TempDir;

namespace {

using Folder = CommandLineFolder;
using Refusal = CommandLineFolder::Refusal;

Folder folderAt(std::string path) {
    return {Folder::Kind::folder, std::move(path)};
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += " '" + argument + "'";
    return text;
}

std::string shown(const Folder& value) {
    const char* kinds[] = {"none", "folder", "refused"};
    return std::string(kinds[static_cast<int>(value.kind)]) + " '" + value.path + "' " +
           static_cast<char>(value.refusal);
}

}  // namespace

TEST(CommandLineFolder, WhatTheArgumentsAsk) {
    struct Row {
        std::vector<std::string> arguments;
        Folder expected;
    };
    const std::vector<Row> rows = {
        {{"Tavrik"}, {}},
        {{"Tavrik", "--scan"}, {}},
        {{"Tavrik", "--scan", "/a"}, folderAt("/a")},
        {{"Tavrik", "--scan", "/a", "--scan", "/b"}, folderAt("/a")},
        {{"Tavrik", "--scan", "-v"}, folderAt("/home/u/-v")},
        {{"Tavrik", "--scan", ""}, folderAt("/home/u")},
        {{"Tavrik", "--scan", "/data/./x/../y/"}, folderAt("/data/y")},
        {{"Tavrik", "--scan", ".."}, folderAt("/home")},
        {{"Tavrik", "--SCAN", "/a", "/b"}, {}},
        {{"Tavrik", "-platform", "offscreen", "--scan", "rel/dir"}, folderAt("/home/u/rel/dir")},
        // A "--scan" value is a path, whatever it looks like.
        {{"Tavrik", "--scan", "smb://server/share"}, folderAt("/home/u/smb:/server/share")},
        // Without "--scan": the one plain argument, as "Open With" passes a folder.
        {{"Tavrik", "/srv/media files"}, folderAt("/srv/media files")},
        {{"Tavrik", "rel/dir"}, folderAt("/home/u/rel/dir")},
        {{"Tavrik", "--reverse", "/a"}, folderAt("/a")},
        {{"Tavrik", "/a", "/b"}, {}},
        {{"Tavrik", "/a", "--scan", "/b"}, folderAt("/b")},
        {{"Tavrik", "-v"}, {}},
        {{"Tavrik", ""}, {}},
        {{"Tavrik", "notes:2024"}, folderAt("/home/u/notes:2024")},
        // The %u form: a local file address, its escapes decoded to the name's own bytes.
        {{"Tavrik", "file:///srv/media%20files"}, folderAt("/srv/media files")},
        {{"Tavrik", "FILE://localhost/srv/caf%C3%A9/"}, folderAt("/srv/caf\xC3\xA9")},
        {{"Tavrik", "file:/srv/%FFname"}, folderAt("/srv/\xFFname")},
        {{"Tavrik", "file:///srv/a%23b?x=1#top"}, folderAt("/srv/a#b")},
        // Addresses of anything else are refused, with the address as given.
        {{"Tavrik", "file://server/share"}, Folder::refused(Refusal::address, "file://server/share")},
        {{"Tavrik", "smb://server/share"}, Folder::refused(Refusal::address, "smb://server/share")},
        {{"Tavrik", "https://example.com/"}, Folder::refused(Refusal::address, "https://example.com/")},
        {{"Tavrik", "file:relative"}, Folder::refused(Refusal::badAddress, "file:relative")},
        {{"Tavrik", "file:///srv/%2"}, Folder::refused(Refusal::badAddress, "file:///srv/%2")},
        {{"Tavrik", "file:///srv/%00x"}, Folder::refused(Refusal::badAddress, "file:///srv/%00x")},
        {{"Tavrik", "file://localhost"}, Folder::refused(Refusal::badAddress, "file://localhost")},
    };
    for (const Row& row : rows) {
        const Folder asked = Folder::asked(row.arguments, "/home/u");
        EXPECT_EQ(asked, row.expected) << shown(row.arguments) << " gave " << shown(asked);
    }
}

TEST(CommandLineFolder, AbsoluteFormOfAPath) {
    EXPECT_EQ(absoluteScanPath("/data/./x/../y/", "/home/u"), "/data/y");
    EXPECT_EQ(absoluteScanPath("projects/../music", "/home/u"), "/home/u/music");
    EXPECT_EQ(absoluteScanPath("..", "/home/u"), "/home");
    EXPECT_EQ(absoluteScanPath("", "/home/u"), "/home/u");
    EXPECT_EQ(absoluteScanPath(".", "/"), "/");
}

// Only a folder is mapped. Everything else is refused with its reason, in a sentence that names
// it; a name too long to read is shortened in its middle.
TEST(CommandLineFolder, OnlyAFolderIsMappedAndAnythingElseIsRefusedWithItsReason) {
    TempDir temp;
    const std::string folder = temp.mkdirs("Photos");
    const std::string file = temp.writeFile("photos.zip", "zip");
    const std::string fifo = temp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    temp.symlink(temp / "loop-b", "loop-a");
    temp.symlink(temp / "loop-a", "loop-b");
    temp.symlink(folder, "linked");
    temp.symlink(temp / "nowhere", "dangling");
    std::string huge = temp.path();
    while (huge.size() < 64 * 1024) huge += "/" + std::string(200, 'd');

    const std::vector<std::pair<std::string, Folder>> rows = {
        {folder, folderAt(folder)},
        {temp / "linked", folderAt(temp / "linked")},
        {file, Folder::refused(Refusal::file, file)},
        {fifo, Folder::refused(Refusal::notAFolder, fifo)},
        {"/dev/null", Folder::refused(Refusal::notAFolder, "/dev/null")},
        {temp / "loop-a", Folder::refused(Refusal::linkLoop, temp / "loop-a")},
        {temp / "missing", Folder::refused(Refusal::missing, temp / "missing")},
        {temp / "dangling", Folder::refused(Refusal::missing, temp / "dangling")},
        {file + "/inside", Folder::refused(Refusal::missing, file + "/inside")},
        {huge, Folder::refused(Refusal::tooLong, huge)},
    };
    for (const auto& [path, expected] : rows) {
        const Folder read = Folder::read({"Tavrik", path}, "/");
        EXPECT_EQ(read, expected) << path.substr(0, 200) << " gave " << shown(read).substr(0, 200);
    }

    const auto text = [](Refusal refusal, const std::string& path) {
        return Folder::refused(refusal, path).refusalText().toStdString();
    };
    // Each path is placed as a name: set apart, every control and direction character shown, so
    // a right-to-left override shows no other extension and a line feed starts no line.
    EXPECT_EQ(text(Refusal::file, "/home/u/photos.zip"),
              "Tavrik can\u2019t map \u2068/home/u/photos.zip\u2069: it is a file, not a folder.");
    EXPECT_EQ(text(Refusal::missing, "/gone"), "Tavrik can\u2019t map \u2068/gone\u2069: nothing is there.");
    EXPECT_EQ(text(Refusal::notAFolder, "/dev/null"), "Tavrik can\u2019t map \u2068/dev/null\u2069: it is not a folder.");
    EXPECT_EQ(text(Refusal::linkLoop, "/l"), "Tavrik can\u2019t map \u2068/l\u2069: its symbolic links lead in a loop.");
    EXPECT_EQ(text(Refusal::missing, "/tmp/nothing\u202Egpj.exe\nnext\x1b"),
              "Tavrik can\u2019t map \u2068/tmp/nothing\u2039RLO\u203Agpj.exe\u240Anext\u241B\u2069: nothing is there.");
    EXPECT_EQ(text(Refusal::address, "smb://server/share"),
              "Tavrik maps folders on this computer, not addresses like \u2068smb://server/share\u2069.");
    EXPECT_EQ(text(Refusal::badAddress, "file:///a%00b"),
              "Tavrik can\u2019t map \u2068file:///a%00b\u2069: it is not the address of a folder on this computer.");
    const QString long_ = Folder::refused(Refusal::tooLong, huge).refusalText();
    EXPECT_LT(long_.size(), 320);
    EXPECT_TRUE(long_.startsWith(QString::fromUtf8("Tavrik can\u2019t map \u2068") + QString::fromStdString(temp.path())));
    EXPECT_TRUE(long_.contains(QChar(0x2026)));
    EXPECT_TRUE(long_.endsWith(QStringLiteral(": the path is too long to open.")));
    EXPECT_TRUE(Folder{}.refusalText().isEmpty());
    EXPECT_TRUE(folderAt("/a").refusalText().isEmpty());

    // Every reason's letter names it again, in a request handed over.
    for (Refusal refusal : {Refusal::missing, Refusal::file, Refusal::notAFolder, Refusal::linkLoop, Refusal::tooLong,
                            Refusal::unreachable, Refusal::address, Refusal::badAddress}) {
        EXPECT_EQ(Folder::refusalNamed(static_cast<char>(refusal)), refusal);
        EXPECT_FALSE(text(refusal, "/x").empty());
    }
    EXPECT_EQ(Folder::refusalNamed('z'), std::nullopt);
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
